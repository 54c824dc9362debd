// What a screen reader hears as a control's description, on every screen of the application, in English and in
// Turkish: plain text. Qt hands a screen reader a widget's tooltip where the widget has no description of its own,
// and a tooltip that shows outside text literally is markup (the text escaped inside a paragraph).
#include "KeloEveryScreenWalk.h"

#include <filesystem>
#include <set>
#include <string>

#include <QAccessible>
#include <QRegularExpression>

namespace {

// A tag ("<p style=…>", "</p>") or an entity ("&amp;", "&#39;").
bool holdsMarkup(const QString& text)
{
    static const QRegularExpression markup(
        QStringLiteral(R"(<\s*/?\s*[A-Za-z!][^>]*>|&(?:[A-Za-z]+|#[0-9]+|#[xX][0-9A-Fa-f]+);)"));
    return markup.match(text).hasMatch();
}

class KeloHeardDescriptionsTest : public KeloEveryScreenFixture {
protected:
    // Every description heard on `node` and below it, widgets and the parts views draw themselves alike.
    void checkDescriptions(const std::string& screen, QAccessibleInterface* node, int depth)
    {
        if (node == nullptr || !node->isValid() || node->state().invisible || depth > 64)
            return;
        const QString description = node->text(QAccessible::Description);
        auto* widget = qobject_cast<QWidget*>(node->object());
        const std::string where = screen + ": " + (widget != nullptr ? widget->metaObject()->className() : "item") +
                                  " " + (widget != nullptr ? widget->objectName().toStdString() : std::string()) +
                                  " named \"" + node->text(QAccessible::Name).toStdString() + "\"";
        ++heard;
        EXPECT_FALSE(holdsMarkup(description)) << where << " describes itself as \"" << description.toStdString() << "\"";
        // A tooltip that shows its text literally is heard as the same words.
        if (widget != nullptr && Qt::mightBeRichText(widget->toolTip())) {
            ++richToolTips;
            EXPECT_EQ(description, VornQtTestSupport::shownToolTip(widget->toolTip()).text) << where;
            if (description.contains(QStringLiteral("my vault")))
                describedPaths.insert(screen);
        }
        for (int at = 0; at < node->childCount(); ++at)
            checkDescriptions(screen, node->child(at), depth + 1);
    }

    int heard = 0;
    int richToolTips = 0;
    // The screens where the vault's path was heard in a description.
    std::set<std::string> describedPaths;
};

TEST_F(KeloHeardDescriptionsTest, EveryDescriptionIsPlainTextInEitherLanguage)
{
    // A path with blanks, a letter beyond ASCII, an ampersand and quotes: the tooltips that show it escape some.
    const std::filesystem::path vault = vaultFolder / "my vault ş & \"co\".vornvault";
    openDemoStudio(vault);
    ASSERT_EQ(vm().vaultFiles().activeVaultURL(), vault);
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        SCOPED_TRACE(language == VornLanguage::tr ? "tr" : "en");
        heard = 0;
        richToolTips = 0;
        describedPaths.clear();
        walkEveryScreen(language, {
                                      .screen =
                                          [&](const std::string& name, QWidget& shown) {
                                              VornQtTestSupport::settle();
                                              checkDescriptions(name, QAccessible::queryAccessibleInterface(&shown), 0);
                                          },
                                      .menu = [](const std::string&, QMenu&) {},
                                  });
        EXPECT_GT(heard, 1000);
        // The tooltips that show text literally were met, the vault's path among them on the unlocked screens and
        // the lock screen.
        EXPECT_GT(richToolTips, 20);
        for (const char* screen : {"all items", "didezoriro", "settings", "lock screen"})
            EXPECT_TRUE(describedPaths.contains(screen)) << screen;
    }
    vm().settingsAndLinks().setLanguage(VornLanguage::en);
}

} // namespace
