#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"

#include <QLineEdit>
#include <QTest>

#include "VornQtTestSupport.h"

// The view-model fixture with a widget application in place first (the view model would otherwise make a
// bare core application), an opener that counts its calls and can be held, and the studio's smallest window.
class KeloStudioScreenFixture : public KeloStudioViewModelFixture {
protected:
    static constexpr int minimumWidth = 1060;
    static constexpr int minimumHeight = 680;

    void SetUp() override
    {
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
        opener = [this](const VaultStore& store, const std::filesystem::path& vault, std::string_view password) {
            ++openCalls;
            if (holdOpens) {
                release.wait();
            }
            return store.loadVaultWithSessionKey(vault, password);
        };
    }

    void TearDown() override
    {
        if (holdOpens) {
            letOpensGo();
        }
        KeloStudioViewModelFixture::TearDown();
    }

    // Holds every open until `letOpensGo`.
    void holdNextOpens()
    {
        holdOpens = true;
        release = releasePromise.get_future().share();
    }
    void letOpensGo()
    {
        holdOpens = false;
        releasePromise.set_value();
    }

    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    std::atomic<int> openCalls{0};
    std::atomic<bool> holdOpens{false};
    std::promise<void> releasePromise;
    std::shared_future<void> release;
};
