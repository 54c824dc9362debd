#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kelo/app/viewmodels/KeloStudioPorts.h"
#include "kelo/app/viewmodels/KeloStudioToolPorts.h"
#include "kelo/core/models/KeloSettings.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/ClipboardBannerState.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/SecureClipboardService.h"
#include "kelo/core/services/VaultBiometricUnlock.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/language/VornLanguage.h"

#include <QtCore/QObject>
#include <QtCore/QThreadPool>

class KeloStudioSettingsAndLinks;
class KeloStudioViewModel;

// What the parts of the studio view model share: the services and ports, the background workers and the way
// back to the GUI thread, the settings and their language, the user's last activity, and the feedback every part
// gives: the toast and the clipboard copies. Made first and destroyed last by the view model; each part holds it
// by reference. It knows none of the parts: a part gets the siblings it calls from the view model.
//
// Published fields, here and in every part: each assignment, also of an unchanged value, stores the value and
// then emits the field's own `<field>Changed()` from the part that owns it.
class KeloStudioContext final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;
    using TimePoint = VornClock::TimePoint;
    // A sheet's answer: success, and a message on failure.
    using ResultCallback = std::function<void(bool success, std::optional<std::string> message)>;

    static constexpr std::chrono::milliseconds toastLifetime{3'200};
    static constexpr std::string_view applicationName = "VornKelo";

    // Fills every empty port with its harmless default and makes the services.
    KeloStudioContext(std::shared_ptr<VaultStore> vaultStore, std::shared_ptr<KeloSettingsStore> settingsStore,
                      KeloStudioPorts ports);
    ~KeloStudioContext() override;

    KeloStudioContext(const KeloStudioContext&) = delete;
    KeloStudioContext& operator=(const KeloStudioContext&) = delete;

    // ---- Services and ports, kept for the object's whole life.
    [[nodiscard]] const std::shared_ptr<VaultStore>& vaultStore() const noexcept { return m_vaultStore; }
    [[nodiscard]] const std::shared_ptr<KeloSettingsStore>& settingsStore() const noexcept { return m_settingsStore; }
    [[nodiscard]] SecureClipboardService& clipboardService() const noexcept { return *m_clipboardService; }
    [[nodiscard]] VaultPersistenceCoordinator& persistenceCoordinator() const noexcept
    {
        return *m_persistenceCoordinator;
    }
    [[nodiscard]] const std::shared_ptr<VornAppLogger>& logger() const noexcept { return m_logger; }
    [[nodiscard]] const std::shared_ptr<VaultBiometricUnlock>& biometric() const noexcept { return m_biometric; }
    [[nodiscard]] const KeloStudioPorts& ports() const noexcept { return m_ports; }
    [[nodiscard]] KeloStudioToolPorts& toolPorts() noexcept { return m_toolPorts; }
    void setToolPorts(KeloStudioToolPorts ports) { m_toolPorts = std::move(ports); }
    [[nodiscard]] const std::shared_ptr<const VornClock>& clock() const noexcept { return m_ports.clock; }
    [[nodiscard]] const std::shared_ptr<VornRandomSource>& random() const noexcept { return m_ports.random; }
    [[nodiscard]] TimePoint now() const { return m_ports.clock->now(); }
    // Now, to the whole second, as items and documents are stamped.
    [[nodiscard]] VaultItem::Date nowDate() const;

    // ---- Background work.
    // Runs `job` on the worker pool.
    void runInBackground(std::function<void()> job);
    // Runs `job` on the one settings writer, after every job handed to it before.
    void runSettingsWrite(std::function<void()> job);
    // Returns once every save queued, every step handed to a vault file and every job handed to the pool and the
    // settings writer so far has ended (tests and benchmarks: what the workers held is gone).
    void waitForBackgroundWork();
    // Runs `body` on this object's thread later, unless this object is gone by then (the body is dropped).
    void postToSelf(std::function<void()> body);
    // Hands a worker's failure to `onResult` on this object's thread, described in the current language.
    void postFailure(std::exception_ptr error, ResultCallback onResult);

    // ---- The settings every part reads, and their language for the texts the parts produce. Written and
    // published only by the settings part (KeloStudioSettingsAndLinks).
    [[nodiscard]] const KeloSettings& settings() const noexcept { return m_settings; }
    [[nodiscard]] VornLanguage language() const noexcept { return m_language; }
    // A pair of texts resolved in the current language.
    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;
    // What the title of the user's copy of an item changed on both sides ends with.
    [[nodiscard]] std::string copySuffix() const { return t(" (my version)", " (benim sürümüm)"); }
    // An error described for the user in the current language.
    [[nodiscard]] std::string describe(const std::exception_ptr& error) const;

    // ---- Activity, read by the idle lock.
    [[nodiscard]] TimePoint lastActivityDate() const noexcept { return m_lastActivityDate; }
    void touchActivity();

    // ---- Published: the toast.
    [[nodiscard]] const std::optional<std::string>& toastMessage() const noexcept { return m_toastMessage; }
    void setToastMessage(std::optional<std::string> message);
    [[nodiscard]] bool toastIsError() const noexcept { return m_toastIsError; }
    void setToastIsError(bool value);
    void showToast(std::string message, bool isError);

    // ---- Clipboard copies.
    [[nodiscard]] const ClipboardBannerState& clipboardBannerState() const noexcept
    {
        return m_clipboardService->bannerState();
    }
    void copySecret(std::string_view value, std::string_view label);
    // The item's copy secret; an env bundle that has no exact .env text shows why in a toast instead.
    void copyItemSecret(const VaultItem& item, std::string_view label);
    void copyPlain(std::string_view value, std::string_view label);
    void copyTOTP(const VaultItem& item);

    // Stores a published value of `part`: assignment, then the field's own signal.
    template <typename Part, typename T>
    static void publish(Part& part, T& field, T value, void (Part::*changed)())
    {
        field = std::move(value);
        emit(part.*changed)();
    }

signals:
    void toastMessageChanged();
    void toastIsErrorChanged();

private:
    friend class KeloStudioViewModel;
    friend class KeloStudioSettingsAndLinks;

    // The view model's teardown: no toast timer, and every background job finished.
    void finishBackgroundWork();

    std::shared_ptr<VaultStore> m_vaultStore;
    std::shared_ptr<KeloSettingsStore> m_settingsStore;
    KeloStudioPorts m_ports;
    KeloStudioToolPorts m_toolPorts;
    std::unique_ptr<SecureClipboardService> m_clipboardService;
    std::unique_ptr<VaultPersistenceCoordinator> m_persistenceCoordinator;
    std::shared_ptr<VornAppLogger> m_logger;
    std::shared_ptr<VaultBiometricUnlock> m_biometric;

    KeloSettings m_settings;
    VornLanguage m_language = VornLanguage::en;
    TimePoint m_lastActivityDate;
    std::optional<std::string> m_toastMessage;
    bool m_toastIsError = false;
    std::unique_ptr<VornTimerPort::Timer> m_toastTask;

    // Declared last so they are destroyed first. The jobs may hold parts, so the owner finishes them before the
    // parts go (see ~KeloStudioViewModel); these destructors wait only for what is still left.
    std::unique_ptr<QThreadPool> m_settingsWriter;
    std::unique_ptr<QThreadPool> m_workers;
};
