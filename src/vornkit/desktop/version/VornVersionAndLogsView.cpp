/*
 * Lays out a scrolling page of cards for the app's version, its release history and its runtime
 * log. The constructor builds the fixed parts and leaves both lists empty; the first show event
 * fills them through reloadAll. From then on the filter buttons, refresh and clear go through
 * reloadEntries, which asks the logger for entries at the selected level, keeps them in m_entries
 * and has showEntries rebuild the rows. The list layouts created while building are the ones the
 * show methods empty and refill, so building has to come first.
 */
#include "vornkit/desktop/version/VornVersionAndLogsView.h"

#include <algorithm>

#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"
#include "vornkit/desktop/feedback/VornFeedbackButton.h"
#include "vornkit/desktop/feedback/VornFeedbackLook.h"
#include "vornkit/desktop/feedback/VornFeedbackLookCard.h"
#include "vornkit/desktop/feedback/VornFeedbackLookGlassButton.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"
#include "vornkit/desktop/version/VornVersionBadge.h"
#include "vornkit/language/VornText.h"
// The log sink has a member function named emit, which Qt's keyword macro of that name would erase.
#undef emit
#include "vornkit/logging/VornAppLogger.h"
#include "vornkit/resources/VornReleaseLogReader.h"

namespace Look = VornFeedbackLook;

namespace {

constexpr int pagePadding = 18;
constexpr int pageSpacing = 16;
// Shared equally by the filter buttons, which have the same stretch: four of them get about 57
// pixels each.
constexpr int filterWidth = 230;
constexpr int timeWidth = 66;
constexpr int levelWidth = 42;
// The narrowest the category column gets; showEntries widens it from here when a category needs
// more room.
constexpr int categoryWidth = 82;
// Wider categories wrap only past this.
constexpr int categoryMaximumWidth = 150;

// A box painted behind a row or block: a rounded rectangle in one colour.
class FilledBox : public QWidget {
public:
    FilledBox(QColor fill, int radius, QWidget* parent = nullptr) : QWidget(parent), m_fill(std::move(fill)), m_radius(radius) {}

protected:
    // Fills the whole widget rectangle, so the box follows whatever size the layout gives it. A
    // fill with alpha below 1 blends with what is behind, which logRow relies on for its fainter
    // rows.
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, m_fill);
    }

private:
    QColor m_fill;
    int m_radius;
};

// Has one case per level and no default, so a compiler can warn when a level is added without a
// colour. The return after the switch covers a value outside the enumeration.
QColor levelColor(VornLogLevel level)
{
    switch (level) {
    case VornLogLevel::debug: return VornGlassTokens::textMuted();
    case VornLogLevel::info: return VornGlassTokens::success();
    case VornLogLevel::warn: return VornGlassTokens::warning();
    case VornLogLevel::error: return VornGlassTokens::danger();
    }
    return VornGlassTokens::textMuted();
}

// Empties a list layout before it is refilled. Taking item 0 repeatedly moves the rest up, and
// takeAt returns null once nothing is left, which ends the loop.
void clearLayout(QBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row outlives this call. Hiding it at
            // once keeps it from being drawn among the new rows in the meantime.
            widget->deleteLater();
            widget->hide();
        }
        // takeAt hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, so both have to be released here.
        delete item;
    }
}

} // namespace

VornVersionAndLogsView::VornVersionAndLogsView(std::string appName, VornAppVersion version,
                                               std::shared_ptr<VornAppLogger> logger, VornProductPalette palette,
                                               VornLanguage language, std::vector<VornReleaseLogRecord> fallbackReleases,
                                               std::function<void()> onClose, QWidget* parent,
                                               std::optional<std::filesystem::path> releaseLogDirectory,
                                               VornURLOpener* opener)
    : QWidget(parent), m_appName(std::move(appName)), m_version(std::move(version)), m_logger(std::move(logger)),
      m_palette(palette), m_accent(VornProductPalettes::accentColor(palette)), m_language(language), m_fallbackReleases(std::move(fallbackReleases)),
      m_onClose(std::move(onClose)), m_releaseLogDirectory(std::move(releaseLogDirectory)), m_opener(opener)
{
    // Tests the member, because the parameter has already been moved from. The other methods use
    // m_logger without a check and rely on this one.
    if (!m_logger) {
        throw std::invalid_argument("VornVersionAndLogsView needs a logger");
    }
    // Set before build so that the child widgets take over the direction as they are created.
    // Leading alignment and the row layouts then mirror for right-to-left languages.
    setLayoutDirection(isRTL(language) ? Qt::RightToLeft : Qt::LeftToRight);
    build();
}

VornVersionAndLogsView::~VornVersionAndLogsView() = default;

// Picks the wording for m_language, which is fixed at construction; labels built from it keep
// their language for the life of the view.
QString VornVersionAndLogsView::text(std::string_view en, std::string_view tr) const
{
    return QString::fromStdString(vornText(en, tr, m_language));
}

// "2031-04-05T06:07:08Z" has its "T" at index 10, so 8 characters from index 11 give "06:07:08".
// Without a "T", "06:07:08.123" gives "06:07:08". Short input is cut off rather than rejected, and
// a "T" at the very end gives an empty string, since substr accepts a start equal to the length.
std::string VornVersionAndLogsView::timeCell(std::string_view timestamp)
{
    const std::size_t t = timestamp.find('T');
    if (t == std::string_view::npos) {
        return std::string(timestamp.substr(0, 8));
    }
    return std::string(timestamp.substr(t + 1, 8));
}

// Runs once, from the constructor. A second run would append to m_filterButtons again, and
// filterButton would still return the first set.
void VornVersionAndLogsView::build()
{
    auto* page = Look::ScrollPage::fill(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    column->setSpacing(pageSpacing);
    // Without a close callback there is no header, so m_closeButton stays null and Escape is not
    // bound.
    if (isSheet()) {
        column->addWidget(headerRow());
    }
    column->addWidget(versionSummaryCard());
    column->addWidget(releaseHistoryCard());
    column->addWidget(runtimeLogsCard());
    // Takes up the spare height below the cards, so they stay at the top of a tall window instead
    // of spreading out.
    column->addStretch(1);
}

// Called only when isSheet() holds, so m_onClose is set when the button or the shortcut calls it;
// calling an empty std::function would throw.
QWidget* VornVersionAndLogsView::headerRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new VornBrandMark(24, VornBrandMarkStyle::forAppName(m_appName), row));
    auto* title = Look::label(QString::fromStdString(m_appName) + QStringLiteral(" · ") + text("Version & Logs", "Sürüm & Loglar"), 16,
                              QFont::Bold, Qt::white, row);
    title->setObjectName(QStringLiteral("versionLogsTitle"));
    layout->addWidget(title, 1);
    m_closeButton = new QPushButton(Look::symbolGlyph("xmark.circle.fill"), row);
    m_closeButton->setFlat(true);
    m_closeButton->setAccessibleName(text("Close", "Kapat"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                                " font-size: 18px; padding: 2px; }")
                                     .arg(Look::css(VornGlassTokens::textSecondary())));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_onClose(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to times when the focus is in this view or one of its children, so other parts
    // of the same window keep their own use of the key.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_onClose(); });
    layout->addWidget(m_closeButton);
    return row;
}

QWidget* VornVersionAndLogsView::infoChip(const QString& title, const QString& value)
{
    auto* chip = new FilledBox(VornGlassTokens::surface2(), 6, this);
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(Look::label(title + QStringLiteral(":"), Look::caption2, QFont::Normal, VornGlassTokens::textMuted(), chip));
    layout->addWidget(Look::label(value, Look::caption2, QFont::Bold, VornGlassTokens::textPrimary(), chip, true));
    // Holds the chip at its size hint, so that spare width goes to the stretch in the row and not
    // into the chip.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Everything here is filled in while the page is built; neither a refresh nor a change of filter
// touches this card.
QWidget* VornVersionAndLogsView::versionSummaryCard()
{
    auto* card = new Look::Card(16, 14, 10, this);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* title = Look::label(Look::withSymbol("tag.fill", text("Version & Release Info", "Sürüm Bilgileri")),
                              Look::headline, QFont::DemiBold, m_accent, card);
    title->setWordWrap(true);
    top->addWidget(title, 1);
    top->addWidget(new VornVersionBadge(m_version, true, card));
    card->column()->addLayout(top);

    auto* description = Look::label(text("Application version details, full release changelog from initial release "
                                         "to latest, and runtime logs.",
                                         "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik "
                                         "geçmişi ve çalışma logları."),
                                    Look::caption, QFont::Normal, VornGlassTokens::textSecondary(), card);
    description->setWordWrap(true);
    card->column()->addWidget(description);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    chips->addWidget(infoChip(text("Version", "Sürüm"), QString::fromStdString("v" + m_version.shortVersion)));
    chips->addWidget(infoChip(QStringLiteral("Build"), QString::fromStdString("#" + m_version.buildNumber)));
    // Splits the row: the version and build chips stay at the leading side, the feedback button
    // and the log file name move to the trailing side.
    chips->addStretch(1);
    chips->addWidget(new VornFeedbackButton(m_appName, m_version, VornFeedbackKind::feature, m_language,
                                            VornFeedbackButtonStyle::labeledPill, std::nullopt, card, m_opener));
    // Shows the file name without its folder; the Folder button in the log card leads to the place
    // itself.
    auto* file = Look::label(QString::fromStdString(m_logger->currentLogFile().filename().string()), Look::caption2, QFont::Normal,
                             VornGlassTokens::textMuted(), card, true);
    file->setObjectName(QStringLiteral("logFileName"));
    chips->addWidget(file);
    card->column()->addLayout(chips);
    return card;
}

// Makes the heading and an empty m_releaseList. showReleases puts in the blocks, or the line
// saying there are none, once the view is first shown.
QWidget* VornVersionAndLogsView::releaseHistoryCard()
{
    auto* card = new Look::Card(16, 14, 12, this);
    card->column()->addWidget(Look::label(
        Look::withSymbol("clock.arrow.circlepath", text("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)")),
        Look::headline, QFont::DemiBold, VornGlassTokens::textPrimary(), card));
    m_releaseList = new QVBoxLayout;
    m_releaseList->setSpacing(12);
    card->column()->addLayout(m_releaseList);
    return card;
}

// Copies the record's strings into labels, so the block does not depend on the record afterwards.
// For example, toBuild 34, bumpKind "minor" and section "fix" read "Build 34 · minor/fix".
QWidget* VornVersionAndLogsView::releaseBlock(const VornReleaseLogRecord& record)
{
    auto* block = new FilledBox(VornGlassTokens::surface1(), 10, this);
    block->setObjectName(QStringLiteral("releaseBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(Look::label(QString::fromStdString("v" + record.toVersion), Look::subheadline, QFont::Bold, m_accent, block, true));
    top->addWidget(Look::label(QString::fromStdString("Build " + std::to_string(record.toBuild) + " · " + record.bumpKind + "/" + record.section),
                               Look::caption2, QFont::Normal, VornGlassTokens::textSecondary(), block, true));
    top->addStretch(1);
    top->addWidget(Look::label(QString::fromStdString(record.shortDate()), Look::caption2, QFont::Normal, VornGlassTokens::textMuted(), block, true));
    column->addLayout(top);
    // An empty summary gets no label, as a blank one would still take up a line and its spacing.
    if (const std::string summary = record.localizedSummary(m_language); !summary.empty()) {
        auto* line = Look::label(QString::fromStdString(summary), Look::caption, QFont::Medium, VornGlassTokens::textPrimary(), block);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("releaseSummary"));
        column->addWidget(line);
    }
    for (const std::string& detail : record.localizedDetails(m_language)) {
        auto* line = Look::label(QString::fromStdString("• " + detail), Look::caption2, QFont::Normal, VornGlassTokens::textSecondary(), block);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("releaseDetail"));
        column->addWidget(line);
    }
    return block;
}

// Builds the log card's controls and an empty m_entryList. The filter buttons created here must
// exist before selectLevel or filterButton is used.
QWidget* VornVersionAndLogsView::runtimeLogsCard()
{
    auto* card = new Look::Card(16, 14, 12, this);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* title = Look::label(Look::withSymbol("doc.text.magnifyingglass",
                                               text("Rotating Runtime Logs", "Uygulama Çalışma Logları")),
                              Look::headline, QFont::DemiBold, VornGlassTokens::textPrimary(), card);
    title->setWordWrap(true);
    card->column()->addWidget(title);
    // The filter and the four actions take a line of their own under the title, so that none of them is cut
    // at the sheet's smallest width.
    top->addStretch(1);

    auto* filter = new QWidget(card);
    filter->setFixedWidth(filterWidth);
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(0);
    auto* group = new QButtonGroup(filter);
    // Makes the choices behave like radio buttons: checking one unchecks the one before, so a
    // single minimum level is shown as active.
    group->setExclusive(true);
    const QString filterLabels[] {text("All", "Tümü"), QStringLiteral("INFO+"), QStringLiteral("WARN+"),
                                  QStringLiteral("ERROR")};
    // Labels and levels are matched by position, so a level added to allVornLogLevels needs a
    // label at the same index; there are four labels to read from. The order must also follow the
    // enumeration's values, because filterButton uses the value as an index.
    for (std::size_t i = 0; i < allVornLogLevels.size(); ++i) {
        auto* choice = new QPushButton(filterLabels[i], filter);
        choice->setCheckable(true);
        choice->setChecked(allVornLogLevels[i] == m_selectedMinLevel);
        choice->setCursor(Qt::PointingHandCursor);
        choice->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " padding: 4px 2px; font-size: %4pt; }"
                                             "QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                                  .arg(Look::css(VornGlassTokens::textSecondary()), Look::css(VornGlassTokens::surface1()),
                                       Look::css(VornGlassTokens::borderSubtle()), QString::number(Look::caption),
                                       Look::css(VornGlassTokens::surface3()), Look::css(VornGlassTokens::textPrimary())));
        group->addButton(choice);
        filterRow->addWidget(choice, 1);
        // Copied for the lambda, which runs long after the loop and its index are gone.
        const VornLogLevel level = allVornLogLevels[i];
        // Listens to clicked and not toggled: the button that loses its check is toggled too, and
        // would otherwise select its own level. Programmatic setChecked calls do not emit clicked
        // either.
        connect(choice, &QPushButton::clicked, this, [this, level] { selectLevel(level); });
        m_filterButtons.push_back(choice);
    }
    top->addWidget(filter);

    m_refreshButton = new Look::GlassButton(Look::symbolGlyph("arrow.clockwise"), false, card, Look::caption);
    m_refreshButton->setToolTip(text("Refresh logs", "Logları yenile"));
    m_refreshButton->setAccessibleName(m_refreshButton->toolTip());
    // Rereads the log alone; the releases stay as they were loaded on the first show.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { reloadEntries(); });
    top->addWidget(m_refreshButton);
    m_copyButton = new Look::GlassButton(Look::withSymbol("doc.on.doc", text("Copy", "Kopyala")), false, card, Look::caption);
    connect(m_copyButton, &QPushButton::clicked, this, [this] { copyLogs(); });
    top->addWidget(m_copyButton);
    m_folderButton = new Look::GlassButton(Look::withSymbol("folder", text("Folder", "Klasör")), false, card, Look::caption);
    connect(m_folderButton, &QPushButton::clicked, this, [this] { m_logger->revealInFileManager(); });
    top->addWidget(m_folderButton);
    m_clearButton = new Look::GlassButton(Look::withSymbol("trash", text("Clear", "Temizle")), false, card, Look::caption);
    connect(m_clearButton, &QPushButton::clicked, this, [this] {
        m_logger->clear();
        // The rows come from the copies in m_entries, so without this reload the cleared lines
        // would stay on the page.
        reloadEntries();
    });
    top->addWidget(m_clearButton);
    card->column()->addLayout(top);

    m_entryList = new QVBoxLayout;
    m_entryList->setSpacing(4);
    card->column()->addLayout(m_entryList);
    return card;
}

// Builds one line of the log: time, level and category in fixed widths, then the message in the
// space left. Fixed widths make the columns line up, since each row is a separate layout.
// showEntries must set m_categoryColumn first.
QWidget* VornVersionAndLogsView::logRow(const VornLogEntry& entry)
{
    QColor fill = VornGlassTokens::surface1();
    // Scales the token's own alpha instead of replacing it: 0.20 becomes 0.13, so the row is
    // fainter than a release block whatever the token holds.
    fill.setAlphaF(fill.alphaF() * 0.65F);
    auto* row = new FilledBox(fill, 6, this);
    row->setObjectName(QStringLiteral("logRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop);

    auto* time = Look::label(QString::fromStdString(timeCell(entry.timestamp)), 10, QFont::Normal, VornGlassTokens::textMuted(), row, true);
    time->setFixedWidth(timeWidth);
    // Passes the length along with the pointer, so the conversion does not look for a terminating
    // null.
    auto* level = Look::label(QString::fromUtf8(label(entry.level).data(), static_cast<int>(label(entry.level).size())),
                              9.5, QFont::Bold, levelColor(entry.level), row, true);
    level->setFixedWidth(levelWidth);
    QColor categoryColor = m_accent;
    categoryColor.setAlphaF(0.9F);
    auto* category = Look::label(QString::fromStdString("[" + entry.category + "]"), 10, QFont::Normal, categoryColor, row, true);
    // m_categoryColumn starts at 0, so the maximum keeps a usable width even before showEntries
    // has measured the rows.
    category->setFixedWidth(std::max(m_categoryColumn, categoryWidth));
    category->setWordWrap(true);
    auto* message = Look::label(QString::fromStdString(entry.message), 11, QFont::Normal, VornGlassTokens::textPrimary(), row);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setObjectName(QStringLiteral("logMessage"));
    // Top alignment keeps the short cells level with the first line of a message that wraps over
    // several. Leading alignment follows the layout direction.
    for (QLabel* cell : {time, level, category}) {
        cell->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        layout->addWidget(cell, 0, Qt::AlignTop);
    }
    message->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    layout->addWidget(message, 1, Qt::AlignTop);
    return row;
}

// Uses the level's numeric value as the index. A value with no button makes at() throw
// std::out_of_range instead of reading past the end.
QAbstractButton* VornVersionAndLogsView::filterButton(VornLogLevel level) const
{
    return m_filterButtons.at(static_cast<std::size_t>(level));
}

// Loads on the first show only, so creating the view reads neither the release log nor the log
// entries. Showing it again after it was hidden keeps the rows it had; the refresh button brings
// in newer ones.
void VornVersionAndLogsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        reloadAll();
    }
}

void VornVersionAndLogsView::paintEvent(QPaintEvent* event)
{
    // An embedded page paints no ground, which leaves the host's background visible between the
    // cards.
    if (!isSheet()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    VornGroundBackground::paint(painter, QRectF(rect()), m_palette);
}

void VornVersionAndLogsView::reloadAll()
{
    std::vector<VornReleaseLogRecord> records =
        VornReleaseLogReader::loadBundled(m_appName, m_releaseLogDirectory);
    // The releases given to the constructor stand in only when the reader returns no record at
    // all; the two sources are not merged. They are copied, so m_fallbackReleases stays intact.
    if (records.empty()) {
        records = m_fallbackReleases;
    }
    m_releases = std::move(records);
    showReleases();
    reloadEntries();
}

// The one route by which m_entries changes. It goes with the current m_selectedMinLevel, so a
// refresh or a clear keeps the chosen filter.
void VornVersionAndLogsView::reloadEntries()
{
    m_entries = m_logger->recentEntries(listedEntries, m_selectedMinLevel);
    showEntries();
}

// Rebuilds the list from m_releases and starts by clearing it, so repeated calls do not pile up
// blocks. An empty list shows one explanatory line instead.
void VornVersionAndLogsView::showReleases()
{
    clearLayout(m_releaseList);
    if (m_releases.empty()) {
        auto* none = Look::label(text("No release log records found for this build.",
                                      "Bu derleme için sürüm geçmişi kaydı bulunamadı."),
                                 Look::caption, QFont::Normal, VornGlassTokens::textSecondary(), this);
        none->setObjectName(QStringLiteral("noReleases"));
        m_releaseList->addWidget(none);
        return;
    }
    for (const VornReleaseLogRecord& record : m_releases) {
        m_releaseList->addWidget(releaseBlock(record));
    }
}

// Goes through the entries twice: the category width has to be final before the first row is
// built, because logRow fixes it in the row's label.
void VornVersionAndLogsView::showEntries()
{
    clearLayout(m_entryList);
    if (m_entries.empty()) {
        auto* none = Look::label(text("No runtime log entries match the filter yet.",
                                      "Filtreye uyan çalışma logu henüz yok."),
                                 Look::caption, QFont::Normal, VornGlassTokens::textSecondary(), this);
        none->setObjectName(QStringLiteral("noEntries"));
        none->setContentsMargins(0, 8, 0, 8);
        m_entryList->addWidget(none);
        return;
    }
    // One width for the column, so "[env-runner]" stays on one line and the messages start in one place.
    m_categoryColumn = categoryWidth;
    for (const VornLogEntry& entry : m_entries) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(10);
        const int needed = QFontMetrics(font).horizontalAdvance(QString::fromStdString("[" + entry.category + "]")) + 2;
        // The running width is the lower bound, so it can grow but not shrink. Starting at 82,
        // needs of 95, 90 and 200 give 95, 95 and then 150. The upper bound holds it at 150, so
        // the lower bound cannot pass the upper one, as std::clamp requires.
        m_categoryColumn = std::clamp(needed, m_categoryColumn, categoryMaximumWidth);
    }
    for (const VornLogEntry& entry : m_entries) {
        m_entryList->addWidget(logRow(entry));
    }
}

// Stores the level before reloading, since reloadEntries reads it from the member. Checking the
// button does not emit clicked, so this does not call itself again.
void VornVersionAndLogsView::selectLevel(VornLogLevel level)
{
    m_selectedMinLevel = level;
    filterButton(level)->setChecked(true);
    reloadEntries();
}

// Exports from the logger rather than from m_entries: it asks for up to 250 entries where the page
// lists up to 120, with the same minimum level. The text can therefore hold more than the rows
// show, including lines logged since the last refresh.
void VornVersionAndLogsView::copyLogs()
{
    const std::string exported = m_logger->exportPlainText(copiedEntries, m_selectedMinLevel);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // Names the ordinary clipboard, the one used by paste commands, as distinct from the mouse
    // selection that some platforms keep beside it.
    clipboard->setText(QString::fromStdString(exported), QClipboard::Clipboard);
    m_copiedToast = true;
    m_copyButton->setText(Look::withSymbol("doc.on.doc", text("Copied", "Kopyalandı")));
}
