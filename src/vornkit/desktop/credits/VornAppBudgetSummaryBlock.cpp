/*
 * Shows an app's budget status as a small widget: a header line with an optional badge, one row
 * per spending figure, and a list of tinted warnings. New values enter through `setContent`, which
 * stores all of them and then has `rebuild` throw away the old rows and create new ones. What to
 * show is decided by `VornAppBudgetSummaryText::summary`; the code here turns that result into
 * labels, bars and boxes. The widget tree is therefore disposable, and only the stored values and
 * the outer layout survive from one update to the next.
 */
#include "vornkit/desktop/credits/VornAppBudgetSummaryBlock.h"

#include <utility>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/credits/VornCompactProgressBar.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/language/VornText.h"

namespace {

using VornAISettingsStyle::css;
using VornAISettingsStyle::label;
using VornAISettingsStyle::qs;
using VornAISettingsStyle::withAlpha;

// The pixmap is requested at the application's device pixel ratio so the symbol suits a
// high-density screen; without an application object the ratio falls back to 1.0. The label has no
// parent yet and gets one when its layout is attached to a widget.
QLabel* symbol(const QString& name, int size, const QColor& colour, const QString& accessibleName)
{
    auto* icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    const double ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    icon->setPixmap(VornSymbolIcon::pixmap(name, size, colour, ratio));
    icon->setFixedSize(size, size);
    icon->setAccessibleName(accessibleName);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    return icon;
}

// The pill shape comes from a radius of half the height, so the height is fixed first from the
// font. A font height of 14 gives 14 + 4 = 18 and a radius of 9. The fixed size policy keeps the
// header from stretching the chip.
QLabel* badge(const QString& text, const QColor& tint)
{
    auto* chip = label(text, 10, QFont::DemiBold, tint);
    const int height = chip->fontMetrics().height() + 4;
    chip->setFixedHeight(height);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 0px 6px;")
                            .arg(css(tint), css(withAlpha(tint, 0.16)))
                            .arg(height / 2));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setAccessibleName(text);
    return chip;
}

// Empties a layout recursively but leaves the layout object itself usable. Widgets go through
// `deleteLater`, so they live until control returns to the event loop, which matters if one of
// them is still handling an event.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // `takeAt` passes ownership to the caller, so the item has to be deleted here. For a
        // nested layout the item is the layout itself, which is why its contents are cleared
        // first.
        delete item;
    }
}

} // namespace

VornAppBudgetSummaryBlock::VornAppBudgetSummaryBlock(std::string appName, std::optional<VornAppBudgetStatus> budget,
                                                     std::vector<VornBudgetWarning> warnings, VornLanguage language,
                                                     QWidget* parent)
    : QWidget(parent), m_language(language)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // Must come after `m_layout` is created, because `setContent` rebuilds into it at once.
    setContent(std::move(appName), std::move(budget), std::move(warnings), language);
}

// Replaces all four values together and rebuilds without comparing them to the old ones, so
// pointers to inner widgets must not be kept across a call.
void VornAppBudgetSummaryBlock::setContent(std::string appName, std::optional<VornAppBudgetStatus> budget,
                                           std::vector<VornBudgetWarning> warnings, VornLanguage language)
{
    m_appName = std::move(appName);
    m_budget = std::move(budget);
    m_warnings = std::move(warnings);
    m_language = language;
    rebuild();
}

std::string VornAppBudgetSummaryBlock::t(std::string_view en, std::string_view tr) const
{
    return vornText(en, tr, std::nullopt, m_language);
}

QColor VornAppBudgetSummaryBlock::tintColor(VornBudgetTint tint)
{
    switch (tint) {
    case VornBudgetTint::success:
        return VornGlassTokens::success();
    case VornBudgetTint::warning:
        return VornGlassTokens::warning();
    case VornBudgetTint::danger:
        return VornGlassTokens::danger();
    }
    // Reached only by a value outside the three enumerators, which is then shown in the danger
    // colour. Leaving out a default label lets compilers warn when an enumerator is added.
    return VornGlassTokens::danger();
}

// Builds one row as a parentless widget; `rebuild` adds it to the layout, which takes it over. A
// capped row has a stronger amount and a bar beneath it, while an uncapped one has a muted amount
// and no bar, since there is no limit to measure against.
QWidget* VornAppBudgetSummaryBlock::spendRow(const VornAppBudgetSummaryText::SpendRow& row) const
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("spendRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(label(qs(row.label), 11, QFont::Normal, VornGlassTokens::textSecondary()));
    line->addStretch(1);
    QLabel* amount = label(qs(row.amount), 11, row.hasCap ? QFont::Medium : QFont::Normal,
                           row.hasCap ? VornGlassTokens::textPrimary() : VornGlassTokens::textSecondary());
    amount->setObjectName(QStringLiteral("amount"));
    line->addWidget(amount);
    column->addLayout(line);
    if (row.hasCap) {
        auto* bar = new VornCompactProgressBar(row.ratio, tintColor(row.tint));
        // The bar paints no text, so it is given the row's label and amount joined by a space for
        // assistive tools.
        bar->setAccessibleName(qs(row.label + " " + row.amount));
        column->addWidget(bar);
    }
    return box;
}

// Clears first, then adds header, rows and warnings in display order. The nested layouts are
// filled while they have no parent; adding them to `m_layout` reparents their widgets to this
// block.
void VornAppBudgetSummaryBlock::rebuild()
{
    clearLayout(m_layout);
    const auto summary = VornAppBudgetSummaryText::summary(m_appName, m_budget, m_warnings, m_language);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbol(QStringLiteral("gauge.with.dots.needle.33percent"), 11, VornGlassTokens::textSecondary(),
                             QString()),
                      0, Qt::AlignVCenter);
    QLabel* title = label(qs(summary.title), 11.5, QFont::DemiBold, VornGlassTokens::textPrimary());
    title->setObjectName(QStringLiteral("title"));
    // A long app name wraps rather than being cut off beside the badge.
    title->setWordWrap(true);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    if (summary.badge) {
        QLabel* chip = badge(qs(summary.badge->text), tintColor(summary.badge->tint));
        chip->setObjectName(QStringLiteral("badge"));
        header->addWidget(chip, 0, Qt::AlignVCenter);
    }
    m_layout->addLayout(header);

    // The no-budget line stands in for the rows, so exactly one of the two appears.
    if (!summary.rows.empty()) {
        for (const auto& row : summary.rows)
            m_layout->addWidget(spendRow(row));
    } else {
        QLabel* line = label(qs(summary.noBudgetLine), 11, QFont::Normal, VornGlassTokens::textMuted());
        line->setObjectName(QStringLiteral("noBudget"));
        line->setWordWrap(true);
        m_layout->addWidget(line);
    }

    if (!summary.warnings.empty()) {
        auto* list = new QVBoxLayout;
        list->setSpacing(5);
        for (const auto& warning : summary.warnings) {
            const QColor tint = tintColor(warning.tint());
            auto* box = new VornAIGlassBox(8, withAlpha(tint, 0.14), withAlpha(tint, 0.32));
            box->setObjectName(QStringLiteral("warning"));
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(8, 6, 8, 6);
            row->setSpacing(6);
            auto* icon = symbol(qs(warning.symbol()), 11, tint, QString());
            icon->setContentsMargins(0, 1, 0, 0);
            // Overrides the square size set by `symbol`: the top margin of 1 taken from a height
            // of 12 leaves 11 by 11 for the pixmap, moved down by one pixel beside the first text
            // line.
            icon->setFixedSize(11, 12);
            row->addWidget(icon, 0, Qt::AlignTop);
            QLabel* message = label(qs(warning.message), 11, QFont::Normal, VornGlassTokens::textPrimary());
            message->setWordWrap(true);
            message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->addWidget(message, 1, Qt::AlignTop);
            list->addWidget(box);
        }
        m_layout->addLayout(list);
    }
}
