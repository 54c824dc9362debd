// The wrapped text's height for a width is the height of its text laid out afresh at that width: at the width it
// is shown at (answered from the shown text) and at any other, and again after its text changed.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>

#include "VornQtTestSupport.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"

namespace {

int freshHeight(const VaultBrowseLook::WrappedText& text, int width)
{
    std::unique_ptr<QTextDocument> copy(text.document()->clone());
    copy->setTextWidth(width);
    return static_cast<int>(std::ceil(copy->size().height()));
}

TEST(VaultBrowseLookWrappedTextTest, HeightForEveryWidthIsTheTextsFreshHeight)
{
    VornQtTestSupport::application();
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("one line"),
        QStringLiteral("a sentence long enough to wrap over several lines at the narrower widths of a card"),
        QStringLiteral("ssh-ed25519AAAAC3NzaC1lZDI1NTE5AAAAIGq8lQWz3dUXJ4n0mP8fV7bYtK2sRcH1eN6aLwZ9xQyT"),
        QStringLiteral("first\nsecond\n\nfourth, after an empty line"),
    };
    for (const int width : {40, 121, 333}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new VaultBrowseLook::WrappedText(texts.front(), VaultBrowseLook::font(13.5, QFont::Normal, true),
                                                      Qt::white, true);
        column->addWidget(text);
        column->addStretch(1);
        window.resize(width, 600);
        window.show();
        VornQtTestSupport::settle();
        for (const QString& shown : texts) {
            SCOPED_TRACE(shown.toStdString());
            text->setText(shown);
            VornQtTestSupport::settle();
            ASSERT_EQ(text->width(), width);
            EXPECT_EQ(text->heightForWidth(width), freshHeight(*text, width));
            EXPECT_EQ(text->height(), freshHeight(*text, width));
            for (const int other : {25, 200, 640}) {
                EXPECT_EQ(text->heightForWidth(other), freshHeight(*text, other)) << other;
            }
        }
    }
}

} // namespace
