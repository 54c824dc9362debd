#pragma once

#include <filesystem>
#include <string>

#include <QAbstractButton>
#include <QWidget>

#include "VornQtTestSupport.h"
#include "kelo/app/viewmodels/KeloStudioViewModelFixture.h"

// The tool screens over a real view model with an open vault. Screenshots go to VORNKELO_SHOTS_DIR when set.
class KeloToolsViewTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        // A widget application before the fixture's own core application is asked for.
        VornQtTestSupport::application();
        KeloStudioViewModelFixture::SetUp();
    }

    KeloStudioViewModel& openVault()
    {
        KeloStudioViewModel& vm = makeModel();
        createVault();
        flushSaves();
        vm.context().setToastMessage(std::nullopt);
        return vm;
    }

    KeloStudioViewModel& openDemoVault()
    {
        KeloStudioViewModel& vm = makeModel();
        vm.session().createInstantDemoVault();
        EXPECT_TRUE(
            waitUntil([&] { return vm.session().isUnlocked() || vm.session().lockErrorMessage().has_value(); }));
        flushSaves();
        vm.context().setToastMessage(std::nullopt);
        return vm;
    }

    // Clicks through the event system, as a user's click would arrive.
    static void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        button->click();
        VornQtTestSupport::settle();
    }

    // The first child of `root` whose accessible name is `name`.
    template <typename T = QWidget>
    static T* findNamed(QWidget& root, const QString& name)
    {
        for (T* child : root.findChildren<T*>()) {
            if (child->accessibleName() == name && child->isVisibleTo(&root)) {
                return child;
            }
        }
        return nullptr;
    }

    static void shot(QWidget& widget, const char* name, int width)
    {
        VornQtTestSupport::shot(widget, name, width);
    }

    // A page at a window's size (pages scroll, so their own height says little).
    static void shotAt(QWidget& widget, const char* name, int width, int height)
    {
        const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
        widget.show();
        widget.resize(width, height);
        VornQtTestSupport::settle();
        if (dir == nullptr) {
            return;
        }
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(QColor(0x10, 0x2A, 0x22));
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        std::filesystem::create_directories(dir);
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
};
