/*
 * Draws the audit page from the report held by KeloStudioTools and turns button presses into
 * requests for a new audit, an edit or an import. The page is in two parts: a header that is kept
 * and refreshed in place, and a report column that is emptied and filled again whenever the report
 * or the chosen filter changes. A language change replaces both through build(). The static
 * functions decide counts, colours, visible sections and subtitles without touching widgets, and
 * the drawing methods call them. Button handlers hold copies of their findings, because the report
 * they came from may be gone by the time of the press.
 */
#include "kelo/app/views/tools/DidezoriroAuditView.h"

#include <chrono>
#include <cmath>
#include <string_view>

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/app/views/tools/KeloToolsLookFilledBox.h"
#include "kelo/app/views/tools/KeloToolsLookSpinner.h"
#include "kelo/core/models/PasswordStrengthLevel.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"
#include "vornkit/language/VornText.h"
#include "vornkit/localization/VornDateStyle.h"

namespace Look = KeloToolsLook;
using AuditFilter = DidezoriroAuditView::AuditFilter;

namespace {

// Side of the square ring widget in pixels. With a 10 pixel line the circle drawn inside it is 74
// pixels across.
constexpr int ringSize = 84;
constexpr double ringLineWidth = 10;
constexpr int ringAnimationMs = 450;
// Lowest scores of the two better bands: 85 and up is success, 60 to 84 is warning, and 59 is
// already danger.
constexpr std::int64_t successBandFloor = 85;
constexpr std::int64_t warningBandFloor = 60;

// The words of one filter in both languages: the title goes on its card, the section text heads
// its list of findings. The pointers refer to string literals, so copies of the struct stay valid
// for the whole run.
struct FilterTexts {
    const char* titleEN;
    const char* titleTR;
    const char* sectionEN;
    const char* sectionTR;
};

// Covers each enumerator without a default label, so a compiler that warns about unhandled
// enumerators can point here when a filter is added.
FilterTexts filterTexts(AuditFilter filter)
{
    switch (filter) {
    // The section texts stay empty because visibleSections() skips this value, so no heading is
    // ever asked for it.
    case AuditFilter::all:
        return {"All Issues", "Tüm Uyarılar", "", ""};
    case AuditFilter::weak:
        return {"Weak", "Zayıf", "Weak Passwords", "Zayıf Parolalar"};
    case AuditFilter::reused:
        return {"Reused", "Tekrarlanan", "Reused Password Groups", "Tekrar Kullanılan Parola Grupları"};
    case AuditFilter::missing2FA:
        return {"Missing 2FA", "2FA Eksik", "Missing 2FA on High-Value Accounts", "Kritik Hesaplarda Eksik 2FA"};
    case AuditFilter::stale:
        return {"Stale (>180d)", "Eski (>180g)", "Stale Passwords (>180 Days)", "Eski Parolalar (>180 Gün)"};
    case AuditFilter::expiringCards:
        return {"Expiring Cards", "Süresi Dolan Kart", "Expiring Payment Cards", "Süresi Yaklaşan / Dolmuş Kartlar"};
    case AuditFilter::exposedEnv:
        return {"Disk .env Files", "Disk .env Dosyaları", "Unencrypted Workspace .env Files Discovered",
                "Çalışma Alanında Bulunan Şifresiz .env Dosyaları"};
    }
    return {"", "", "", ""}; // unreachable
}

// Gives the filter card and the heading of its section the same colour, since addMetricStrip() and
// addFindings() both ask here.
QColor filterTint(AuditFilter filter)
{
    switch (filter) {
    case AuditFilter::all:
        return Look::accent();
    case AuditFilter::weak:
    case AuditFilter::reused:
        return VornGlassTokens::danger();
    case AuditFilter::missing2FA:
    case AuditFilter::stale:
    case AuditFilter::expiringCards:
        return VornGlassTokens::warning();
    case AuditFilter::exposedEnv:
        return Look::exposedFileBlue();
    }
    return Look::accent(); // unreachable
}

// One filter card: its title and a count capsule on a rounded rectangle, outlined in its tint when selected.
class AuditFilterCard : public QAbstractButton {
public:
    // Title and count are fixed for the card's life; a new count or language comes with a new card
    // from addMetricStrip(). A count below 1 turns the capsule to the success colour while the
    // selection outline keeps the tint. m_countColour reads m_tint, so m_tint has to stay declared
    // before it.
    AuditFilterCard(const QString& title, std::int64_t count, QColor tint, QWidget* parent)
        : QAbstractButton(parent), m_title(title), m_count(QString::number(count)), m_tint(std::move(tint)),
          m_countColour(count < 1 ? VornGlassTokens::success() : m_tint)
    {
        // Checkable so that the selection is the button's own checked state, which paintEvent()
        // reads for the fill and outline.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Adds up the same gaps paintEvent() draws with: 12 at each edge, 8 between title and capsule,
    // 14 of padding inside the capsule. A title 60 wide and a count 10 wide give 60 + 10 + 46 =
    // 116. The size policy is fixed, so a gap changed here must be changed in paintEvent() too, or
    // the capsule no longer fits.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF title(titleFont());
        const QFontMetricsF count(countFont());
        const double width = 12 + title.horizontalAdvance(m_title) + 8 + count.horizontalAdvance(m_count) + 14 + 12;
        // The capsule is 4 taller than its text, so the taller of title and capsule sets the
        // height. With both fonts 16 high that is 8 + 20 + 8 = 36.
        const double height = 8 + std::max(title.height(), count.height() + 4) + 8;
        // Rounded up, because cutting off a fraction of a pixel could clip the text.
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        VornGlassPainting::fillWithHairline(painter, bounds, 10,
                                            isChecked() ? VornGlassTokens::surface3() : VornGlassTokens::surface1(),
                                            isChecked() ? Look::withOpacity(m_tint, 0.6) : VornGlassTokens::borderSubtle());
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF countMetrics(countFont());
        painter.setFont(titleFont());
        painter.setPen(VornGlassTokens::textPrimary());
        const double titleWidth = titleMetrics.horizontalAdvance(m_title);
        // The extra pixel of width leaves room for rounding, so the last letter is not cut off.
        painter.drawText(QRectF(12, 0, titleWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        const double capsuleWidth = countMetrics.horizontalAdvance(m_count) + 14;
        const double capsuleHeight = countMetrics.height() + 4;
        // Placed from the measured title width, so the capsule follows the title in either
        // language.
        const QRectF capsule(12 + titleWidth + 8, (bounds.height() - capsuleHeight) / 2, capsuleWidth, capsuleHeight);
        painter.fillPath(VornGlassPainting::capsule(capsule), Look::withOpacity(m_countColour, 0.18));
        painter.setFont(countFont());
        painter.setPen(m_countColour);
        painter.drawText(capsule, Qt::AlignCenter, m_count);
    }

private:
    static QFont titleFont() { return Look::font(Look::caption, QFont::DemiBold); }
    static QFont countFont() { return Look::font(Look::caption, QFont::Bold, true); }

    QString m_title;
    QString m_count;
    QColor m_tint;
    QColor m_countColour;
};

} // namespace

// The health score as a ring that grows clockwise from the top, easing to each new score.
class DidezoriroAuditView::ScoreRing : public QWidget {
public:
    // The animation changes just m_shown, the value the arc is drawn from. Each step stores the
    // value in between and asks for a repaint.
    explicit ScoreRing(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(ringSize, ringSize);
        m_animation.setDuration(ringAnimationMs);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_shown = value.toDouble();
            update();
        });
    }

    // None: no report yet, so an empty track and no number.
    void setScore(std::optional<std::int64_t> score)
    {
        m_score = score;
        m_animation.stop();
        const double target = static_cast<double>(score.value_or(0));
        // A hidden ring, or one without a score, takes its value at once. Without a score that
        // value is 0, so a first report arriving while the ring is visible grows from an empty
        // ring.
        if (isVisible() && score) {
            m_animation.setStartValue(m_shown);
            m_animation.setEndValue(target);
            m_animation.start();
        } else {
            m_shown = target;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen paints half its width on either side of the path. Moving the circle in by 5 pixels
        // keeps the 10 pixel line within the widget.
        const double inset = ringLineWidth / 2;
        const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPen track(VornGlassTokens::surface2(), ringLineWidth, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(track);
        painter.drawEllipse(circle);
        if (!m_score) {
            return;
        }
        // Colour and number come from the final score and change at once; only the length of the
        // arc follows the animation.
        const QColor band = DidezoriroAuditView::bandColour(*m_score);
        QPen arc(band, ringLineWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Limits the arc to one full turn, whatever the score.
        const double fraction = std::clamp(m_shown / 100.0, 0.0, 1.0);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and counterclockwise.
        // 90 * 16 is therefore the top, and a negative span runs clockwise. A shown value of 85
        // gives -(0.85 * 5760) = -4896, which is 306 degrees.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));

        QFont number = Look::font(19.5, QFont::Bold);
        const QFont suffix = Look::font(Look::caption2, QFont::Normal, true);
        const QFontMetricsF numberMetrics(number);
        const QFontMetricsF suffixMetrics(suffix);
        // The number and the "/ 100" under it are centred as one block. Heights of 24 and 12 leave
        // (84 - 36) / 2 = 24 above the number.
        const double total = numberMetrics.height() + suffixMetrics.height();
        const double top = (height() - total) / 2;
        painter.setFont(number);
        painter.setPen(VornGlassTokens::textPrimary());
        painter.drawText(QRectF(0, top, width(), numberMetrics.height()), Qt::AlignCenter, QString::number(*m_score));
        painter.setFont(suffix);
        painter.setPen(VornGlassTokens::textMuted());
        painter.drawText(QRectF(0, top + numberMetrics.height(), width(), suffixMetrics.height()), Qt::AlignCenter,
                         QStringLiteral("/ 100"));
    }

private:
    std::optional<std::int64_t> m_score;
    double m_shown = 0;
    QVariantAnimation m_animation;
};

// Keeps references to the four models, so they have to outlive the view. The root layout must
// exist before build(), which adds the page to it.
DidezoriroAuditView::DidezoriroAuditView(KeloStudioItems& items, KeloStudioEditorSheet& editorSheet, KeloStudioTools& tools,
                                         KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_items(items)
    , m_editorSheet(editorSheet)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    // The texts are set while widgets are created, so a new language needs the whole page built
    // again. The chosen filter is a member of the view and survives this.
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { build(); });
    connect(&tools, &KeloStudioTools::didezoriroReportChanged, this, [this] {
        refreshHeader();
        rebuildReport();
    });
    // The start or end of a scan touches the header alone, so the findings and their buttons stay
    // in place while it runs.
    connect(&tools, &KeloStudioTools::isScanningDidezoriroChanged, this, [this] { refreshHeader(); });
}

// The bands join without a gap: 84 is warning and 85 is success. Anything outside both ranges
// falls through to danger, including a negative score or one above the maximum.
QColor DidezoriroAuditView::bandColour(std::int64_t score)
{
    if (score >= successBandFloor && score <= VaultDidezoriroReport::maximumHealthScore) {
        return VornGlassTokens::success();
    }
    if (score >= warningBandFloor && score < successBandFloor) {
        return VornGlassTokens::warning();
    }
    return VornGlassTokens::danger();
}

// The number on a filter card, and the test visibleSections() uses for leaving out empty sections.
// The total is the report's own figure and is not summed here.
std::int64_t DidezoriroAuditView::filterCount(const VaultDidezoriroReport& report, AuditFilter filter)
{
    switch (filter) {
    case AuditFilter::all:
        return report.totalIssueCount();
    case AuditFilter::weak:
        return static_cast<std::int64_t>(report.weakItems.size());
    case AuditFilter::reused:
        // Counts groups, not items: two passwords shared by three items each count as 2.
        return static_cast<std::int64_t>(report.reusedGroups.size());
    case AuditFilter::missing2FA:
        return static_cast<std::int64_t>(report.missing2FAItems.size());
    case AuditFilter::stale:
        return static_cast<std::int64_t>(report.staleItems.size());
    case AuditFilter::expiringCards:
        return static_cast<std::int64_t>(report.expiringCards.size());
    case AuditFilter::exposedEnv:
        return static_cast<std::int64_t>(report.exposedEnvFiles.size());
    }
    return 0; // unreachable
}

// Goes through allFilters, so the sections keep that order under any filter. The result can be
// empty although the report has issues: with the weak filter chosen and three stale items as the
// only findings, no section is returned and the page shows just the filter cards.
std::vector<AuditFilter> DidezoriroAuditView::visibleSections(const VaultDidezoriroReport& report, AuditFilter filter)
{
    std::vector<AuditFilter> sections;
    if (report.totalIssueCount() == 0) {
        return sections;
    }
    for (AuditFilter section : allFilters) {
        if (section == AuditFilter::all) {
            continue;
        }
        if ((filter == AuditFilter::all || filter == section) && filterCount(report, section) > 0) {
            sections.push_back(section);
        }
    }
    return sections;
}

// The fraction of the entropy is dropped, not rounded, so 41.9 shows as 41 bits and the strength
// is not overstated.
std::string DidezoriroAuditView::weakSubtitle(const WeakPasswordFinding& finding, VornLanguage language)
{
    const auto bits = static_cast<long long>(std::trunc(finding.strength.entropyBits));
    return title(finding.strength.level, language) + " · " + std::to_string(bits) + " bits (" +
           vornText(finding.strength.estimatedCrackTimeEN, finding.strength.estimatedCrackTimeTR, language) + ")";
}

std::string DidezoriroAuditView::expirySubtitle(const ExpiringCardFinding& finding)
{
    return (finding.isExpired ? "EXPIRED " : "Expires ") + finding.expiryLabel;
}

// Names the keys found in the file but not their values. The count is a separate field and need
// not match the names listed: 5 keys with the names A and B give "5 keys · A, B", and without
// names the text is "5 keys · env config".
std::string DidezoriroAuditView::exposedSubtitle(const ExposedEnvFileFinding& finding)
{
    std::string names;
    for (const std::string& name : finding.secretKeyNames) {
        // The first name finds the string empty and so gets no comma before it.
        names += (names.empty() ? "" : ", ") + name;
    }
    return std::to_string(finding.keyCount) + " keys · " + (names.empty() ? std::string("env config") : names);
}

// Falls back to the address as stored when no domain can be derived from it; an empty address
// gives an empty subtitle.
std::string DidezoriroAuditView::missing2FASubtitle(const VaultItem& item)
{
    return item.normalizedDomain().value_or(item.url);
}

std::string DidezoriroAuditView::staleSubtitle(const VaultItem& item, VornLanguage language,
                                               std::string_view systemLocale)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(item.passwordChangedAt.time_since_epoch());
    // The conversion uses the computer's time zone, so the day is the user's local day. A change
    // at 23:30 UTC shows as the next day three hours east of it.
    const QDate day = QDateTime::fromSecsSinceEpoch(seconds.count()).date();
    return vornText("Last rotated ", "Son değişim ", language) +
           VornDateStyle::abbreviated(day.year(), static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                                      systemLocale);
}

// Can be called before there is a report: the choice is stored, the report column stays empty, and
// the filter applies once a report arrives.
void DidezoriroAuditView::setFilter(AuditFilter filter)
{
    m_filter = filter;
    rebuildReport();
}

// The enumerator's value is the index into the array, so the enum has to keep counting from 0
// without gaps. The result is null while no report exists, and the pointer is out of date after
// the next rebuildReport().
QAbstractButton* DidezoriroAuditView::filterCard(AuditFilter filter) const
{
    return m_filterCards.at(static_cast<std::size_t>(filter));
}

// Asks for an audit at the first appearance alone, and just if no report is there yet. Later
// shows, such as returning to the page, start nothing.
void DidezoriroAuditView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        // Set before the request, so a show event that arrives while the request is handled does
        // not send a second one.
        m_appeared = true;
        if (!m_tools.didezoriroReport()) {
            m_tools.refreshDidezoriroAudit(true);
        }
    }
}

// Replaces the whole page. headerCard() must run before refreshHeader(), and m_reportColumn must
// be new before rebuildReport(), because those two write through the member pointers, which would
// otherwise still lead into the old page.
void DidezoriroAuditView::build()
{
    if (m_content != nullptr) {
        // Deletion waits for the event loop, so widgets still busy with an event are not destroyed
        // under it. Until then the old page would stand beside the new one, hence the hide().
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    QWidget* page = VornFeedbackLook::ScrollPage::fill(m_content);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    m_column->addWidget(headerCard(page));
    m_reportColumn = new QVBoxLayout;
    m_reportColumn->setSpacing(16);
    m_column->addLayout(m_reportColumn);
    // Takes up the spare height below the report, so a short page stays at the top.
    m_column->addStretch(1);
    refreshHeader();
    rebuildReport();
}

// Creates the header's widgets and stores those that change in members. Summary and button start
// without text; refreshHeader() fills them in and has to follow.
QWidget* DidezoriroAuditView::headerCard(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* card = new Look::Card(20, 6, parent);
    auto* line = Look::row(20);
    m_ring = new ScoreRing(card);
    line->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    auto* titleRow = Look::row(8);
    titleRow->addWidget(new KeloElidedLabel(Look::withSymbol("shield.checkered", QStringLiteral("Didezoriro Security Health")),
                                            Look::font(Look::title3, QFont::Bold), VornGlassTokens::textPrimary(),
                                            Qt::ElideRight, card),
                        1);
    titleRow->addWidget(new Look::CapsuleBadge(QStringLiteral("100% OFFLINE"), Look::font(7.5, QFont::Bold, true),
                                               Look::accent(), 7, 3, 0.16, card));
    text->addLayout(titleRow);
    m_summary = Look::wrappingLabel(QString(), Look::font(Look::callout), VornGlassTokens::textSecondary(), card);
    text->addWidget(m_summary);
    line->addLayout(text, 1);

    m_spinner = new Look::Spinner(12, VornGlassTokens::textPrimary(), card);
    line->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_rescan = Look::primaryButton(QString(), card);
    // Set once, without the arrow symbol refreshHeader() puts before the visible text, so a screen
    // reader gets plain words.
    m_rescan->setAccessibleName(Look::text("Rescan Vault & .env", "Kasa & .env Tara", language));
    // On a narrow page the button's text gives way before the summary does.
    m_rescan->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_rescan, &QPushButton::clicked, this, [this] { m_tools.refreshDidezoriroAudit(true); });
    line->addWidget(m_rescan, 0, Qt::AlignVCenter);
    card->column()->addLayout(line);
    return card;
}

// Brings the header in line with the models and can be called at any time after build(). Report
// and scan state are read separately: if a report is present during a scan, its score and summary
// stay visible next to the spinner.
void DidezoriroAuditView::refreshHeader()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const auto& report = m_tools.didezoriroReport();
    // Stays empty without a report, which the ring draws as a bare track and shownScore() passes
    // on.
    m_score = report ? std::optional(report->healthScore) : std::nullopt;
    m_ring->setScore(m_score);
    m_summary->setText(report ? VornWidgetText::itemText(vornText(report->summaryEN, report->summaryTR, language))
                              : Look::text("Analyzing vault cryptographic hygiene…",
                                           "Kasa güvenlik durumu analiz ediliyor…", language));
    const bool scanning = m_tools.isScanningDidezoriro();
    const QString rescan = Look::text("Rescan Vault & .env", "Kasa & .env Tara", language);
    // While scanning, the spinner takes the place of the arrow symbol, and the disabled button
    // cannot start a second scan.
    m_rescan->setText(Look::buttonText(scanning ? rescan : Look::withSymbol("arrow.clockwise", rescan)));
    m_rescan->setEnabled(!scanning);
    m_spinner->setVisible(scanning);
}

// Empties the column and resets everything that describes it before looking at the report. With no
// report it stops there, so filterCard() gives null, rowActions() is empty and
// showsZeroIssuesCard() is false.
void DidezoriroAuditView::rebuildReport()
{
    Look::clearLayout(m_reportColumn);
    m_filterCards.fill(nullptr);
    m_rowActions.clear();
    m_zeroIssues = false;
    const auto& report = m_tools.didezoriroReport();
    if (!report) {
        return;
    }
    addMetricStrip(*report);
    addFindings(*report);
}

// Shows a card for each filter, including those with a count of 0. The cards are made anew on each
// rebuild, so the checked state is set from m_filter and not carried over.
void DidezoriroAuditView::addMetricStrip(const VaultDidezoriroReport& report)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* strip = new QWidget(m_content);
    auto* flow = new VornRiverLayout(strip, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (AuditFilter filter : allFilters) {
        const FilterTexts texts = filterTexts(filter);
        auto* card = new AuditFilterCard(Look::text(texts.titleEN, texts.titleTR, language), filterCount(report, filter),
                                         filterTint(filter), strip);
        card->setChecked(filter == m_filter);
        // Pressing the selected card keeps it selected.
        connect(card, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        flow->addWidget(card);
        m_filterCards.at(static_cast<std::size_t>(filter)) = card;
    }
    m_reportColumn->addWidget(strip);
}

// Builds one row and also records its button in m_rowActions. The order of that list is the order
// of the calls, so rows have to be created in the order they appear on the page.
QWidget* DidezoriroAuditView::findingRow(QWidget* parent, const std::string& itemTitle, const std::string& itemSubtitle,
                                         const QString& actionTitle, std::function<void()> action)
{
    const QString title = VornWidgetText::itemText(itemTitle);
    const QString subtitle = VornWidgetText::itemPreview(itemSubtitle);
    auto* box = new Look::FilledBox(VornGlassTokens::surface1(), 9, parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 10, 10, 10);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* titleLabel = new KeloElidedLabel(title, Look::font(Look::callout, QFont::DemiBold),
                                           VornGlassTokens::textPrimary(), Qt::ElideRight, box);
    // The label may cut the title short, so the tooltip carries it in full, as plain text so that
    // markup in a title is not interpreted.
    VornWidgetText::setPlainToolTip(*titleLabel, title);
    auto* subtitleLabel = new KeloElidedLabel(subtitle, Look::font(Look::caption, QFont::Normal, true),
                                              VornGlassTokens::textSecondary(), Qt::ElideMiddle, box);
    // The subtitle is cut in the middle, which keeps both ends readable; the tooltip gives the
    // uncut preview.
    VornWidgetText::setPlainToolTip(*subtitleLabel, subtitle);
    text->addWidget(titleLabel);
    text->addWidget(subtitleLabel);
    line->addLayout(text, 1);
    VornGlassButton* button = Look::glassButton(actionTitle, true, box);
    // Many rows share an action such as "Rotate". Adding the title tells them apart for a screen
    // reader.
    button->setAccessibleName(actionTitle + QStringLiteral(": ") + title);
    connect(button, &QPushButton::clicked, this, std::move(action));
    line->addWidget(button, 0, Qt::AlignVCenter);
    m_rowActions.push_back(button);
    return box;
}

// Brings the item up in the list of all items first, then opens the editor on the copy.
void DidezoriroAuditView::openItem(const VaultItem& item)
{
    // Copied first: changing the page may replace the report the reference points into.
    const VaultItem chosen = item;
    KeloStudioItems& items = m_items;
    items.revealItem(chosen.id, KeloSidebarDestination::allItems());
    m_editorSheet.beginEditItem(chosen);
}

// Fills the column below the filter cards: either the single card for a report without issues, or
// one card per visible section with a row for each finding.
void DidezoriroAuditView::addFindings(const VaultDidezoriroReport& report)
{
    const VornLanguage language = m_settingsAndLinks.language();
    // Dates on this page are written as the desktop writes them, not in the interface language.
    // The environment's own name: the toolkit's locale keeps no script modifier ("sr_RS@latin").
    const std::string systemLocale = VornDateStyle::systemLocaleName();
    // Checked before the filter is considered, so a report without issues shows the same card
    // whichever filter is chosen.
    if (report.totalIssueCount() == 0) {
        m_zeroIssues = true;
        auto* card = new Look::Card(28, 10, m_content);
        QLabel* seal = Look::label(QStringLiteral("✔"), Look::font(27), VornGlassTokens::success(), card);
        seal->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(seal);
        QLabel* text = Look::label(Look::text("Zero Security Issues Found", "Hiçbir Güvenlik Sorunu Bulunmadı", language),
                                   Look::font(Look::headline, QFont::DemiBold), VornGlassTokens::textPrimary(), card);
        text->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(text);
        m_reportColumn->addWidget(card);
        return;
    }
    for (AuditFilter section : visibleSections(report, m_filter)) {
        const FilterTexts texts = filterTexts(section);
        auto* card = new Look::Card(16, 10, m_content);
        card->column()->addWidget(Look::wrappingLabel(Look::text(texts.sectionEN, texts.sectionTR, language),
                                                      Look::font(Look::headline, QFont::DemiBold), filterTint(section),
                                                      card));
        // Captures by reference, which holds because it is used within this pass of the loop. The
        // button handlers below run much later and capture by value.
        const auto add = [&](QWidget* row) { card->column()->addWidget(row); };
        switch (section) {
        case AuditFilter::weak:
            for (const WeakPasswordFinding& finding : report.weakItems) {
                add(findingRow(card, finding.item.title,
                               weakSubtitle(finding, language),
                               Look::text("Fix Now", "Şimdi Düzelt", language),
                               [this, item = finding.item] { openItem(item); }));
            }
            break;
        case AuditFilter::reused:
            // Each group gets its own tinted block, so it stays clear which items share a
            // password. The rows sit in the block, and each item can be opened on its own.
            for (const ReusedPasswordGroup& group : report.reusedGroups) {
                auto* block = new Look::FilledBox(Look::withOpacity(VornGlassTokens::danger(), 0.08), 8, card);
                auto* blockColumn = new QVBoxLayout(block);
                blockColumn->setContentsMargins(10, 10, 10, 10);
                blockColumn->setSpacing(6);
                const std::string count = std::to_string(group.items.size());
                blockColumn->addWidget(Look::label(Look::text(count + " items share the exact same password",
                                                              count + " öğe aynı parolayı paylaşıyor", language),
                                                   Look::font(Look::caption, QFont::Bold), VornGlassTokens::danger(),
                                                   block));
                for (const VaultItem& item : group.items) {
                    blockColumn->addWidget(findingRow(block, item.title, item.primarySubtitle(language),
                                                      Look::text("Rotate", "Değiştir", language),
                                                      [this, item] { openItem(item); }));
                }
                add(block);
            }
            break;
        case AuditFilter::missing2FA:
            for (const VaultItem& item : report.missing2FAItems) {
                add(findingRow(card, item.title, missing2FASubtitle(item),
                               Look::text("Add TOTP", "TOTP Ekle", language), [this, item] { openItem(item); }));
            }
            break;
        case AuditFilter::stale:
            for (const VaultItem& item : report.staleItems) {
                add(findingRow(card, item.title, staleSubtitle(item, language, systemLocale),
                               Look::text("Rotate", "Yenile", language), [this, item] { openItem(item); }));
            }
            break;
        case AuditFilter::expiringCards:
            for (const ExpiringCardFinding& finding : report.expiringCards) {
                add(findingRow(card, finding.item.title,
                               expirySubtitle(finding),
                               Look::text("Update", "Güncelle", language), [this, item = finding.item] { openItem(item); }));
            }
            break;
        case AuditFilter::exposedEnv:
            // The one section whose findings are files and not vault items: the path serves as
            // title, and the action hands a copy of the finding to the tools model without opening
            // the editor.
            for (const ExposedEnvFileFinding& finding : report.exposedEnvFiles) {
                add(findingRow(card, finding.displayPath, exposedSubtitle(finding),
                               Look::text("Import to Vault", "Kasaya Aktar", language),
                               [this, finding] { m_tools.importExposedEnvFile(finding); }));
            }
            break;
        // visibleSections() does not return this value; the case is here so that the switch names
        // each enumerator.
        case AuditFilter::all:
            break;
        }
        m_reportColumn->addWidget(card);
    }
}
