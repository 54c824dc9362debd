# The two set-up commands: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
# Lets ccache reuse objects between clones of the tree in different folders.
export CCACHE_BASEDIR := $(CURDIR)
# Debug builds would otherwise hash the build folder's absolute path into every object.
export CCACHE_NOHASHDIR := 1
# Precompiled headers: ccache may serve objects built with one (the header's own time stamps do not matter).
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# Warnings are errors in every build made here and in CI; a plain CMake build leaves them warnings.
GENERATOR := -G Ninja -DVORNKELO_WERROR=ON
RUN_DIR := build/run
TEST_DIR := build/test
BENCH_DIR := build/bench
TSAN_DIR := build/tsan
# The test programs the ThreadSanitizer build runs, where the workers are: the core, the view model, the views that
# start workers of their own, the application's services (the runner, the tile publisher, the QR reader), the
# framework's threads and the screens they answer (feedback, the desktop opener, credits, AI settings, hotkeys, the
# status menu's command runner, the process watchdog, the suite's command sender), and the network and AI clients
# with their local HTTP fakes.
TSAN_TESTS := test_kelo_core_crypto test_kelo_core_models test_kelo_core_services test_kelo_app_viewmodels \
	test_kelo_app_views_browse test_kelo_app_views_editor test_kelo_app_views_tools test_kelo_app_services \
	test_vornkit_desktop_status test_vornkit_desktop_system test_vornkit_desktop_feedback \
	test_vornkit_desktop_feedback_x11 test_vornkit_desktop_credits_x11 test_vornkit_desktop_ai_x11 \
	test_vornkit_desktop_hotkeys_x11 test_vornkit_credits test_vornkit_credits_ui test_vornkit_process \
	test_vornkit_suite test_vornkit_net test_vornkit_net_http test_vornkit_ai test_vornkit_ai_ui

FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs for; `make fuzz FUZZ_SECONDS=600` for a long run.
FUZZ_SECONDS ?= 60

.PHONY: run test build build-test non-unity tsan bench fuzz clean deps install uninstall

deps:
	@bash scripts/install-deps

build: deps
	@cmake -S . -B $(RUN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNKELO_TESTS=OFF >/dev/null
	@cmake --build $(RUN_DIR) -j $(JOBS)

run: build
	@bash scripts/run-program $(RUN_DIR)

# Installs the program, the command-line tool, the resources, the desktop entry (vornkelo:// and .vornvault), its
# icon and the vault's MIME type under PREFIX; `make install PREFIX=/usr/local` for all users. `make uninstall`
# with the same PREFIX takes exactly those away again.
PREFIX ?= $(HOME)/.local
install: build
	@bash scripts/install-program install "$(RUN_DIR)" "$(PREFIX)"

uninstall:
	@bash scripts/install-program uninstall "$(PREFIX)"

# The benchmarks build with the tests, so a change that breaks them fails here too; `make bench` runs them.
build-test: deps
	@cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVORNKELO_SANITIZE=ON -DVORNKELO_BENCH=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	@cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# Every file of a unity group compiled on its own, to the syntax only, with the sanitizer build's compile lines: the
# check that -DVORNKELO_UNITY=OFF keeps building. `make test` runs it too, but compiles only what the ledger has not
# seen compile: all 650-odd files take about as much processor time as the whole cold build, more than the CI's two
# cores have to spare. This writes the ledger anew for the tree as it is.
non-unity: build-test
	@bash scripts/check-non-unity $(TEST_DIR) $(JOBS) --record

# Data races AddressSanitizer cannot see (a worker reading what the main thread writes). Kept out of `make test`: its
# cold build (about 120 steps, none shared with the sanitizer build's cache) and its slower runs would take the CI's
# two cores too close to their time limit.
tsan: deps
	@cmake -S . -B $(TSAN_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVORNKELO_TSAN=ON >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

# The tests are built here too, unrun: the optimiser's warnings on the test code show in this build only.
bench: deps
	@cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVORNKELO_TESTS=ON -DVORNKELO_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/bench_*; do echo "== $$b"; "$$b" || exit 1; done

fuzz:
	@bash scripts/install-deps --fuzz
	@cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DVORNKELO_TESTS=OFF -DVORNKELO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@bash scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
