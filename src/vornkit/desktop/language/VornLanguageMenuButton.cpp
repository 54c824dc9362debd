/*
 * Paints a capsule with a globe and a short language code, and fills the menu it opens. Both
 * constructors end in build(), which makes the state object and the menu actions and wires them to
 * refresh(). A chosen entry goes through VornLanguageChoice with the state and the owner's
 * callback, and refresh() then sets the texts and check marks again from language() and the state.
 * Actions and sorted languages are matched by index, so their order must agree.
 */
#include "vornkit/desktop/language/VornLanguageMenuButton.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/language/VornLanguagePickerState.h"

VornLanguageMenuButton::VornLanguageMenuButton(VornLanguage language, OnSelect onSelect, QWidget* parent)
    : QToolButton(parent), m_language(language), m_onSelect(std::move(onSelect))
{
    build();
}

// The get function is called without a check, so it must be callable. Initializers run in member
// order: the language is read before the binding is moved, and m_onSelect takes set from the
// stored binding because selection has been moved from by then.
VornLanguageMenuButton::VornLanguageMenuButton(VornLanguageBinding selection, QWidget* parent)
    : QToolButton(parent), m_language(selection.get()), m_binding(std::move(selection)), m_onSelect(m_binding->set)
{
    build();
}

void VornLanguageMenuButton::build()
{
    m_state = new VornLanguagePickerState(this);
    QFont labelFont = font();
    labelFont.setPointSizeF(fontPointSize);
    labelFont.setWeight(QFont::DemiBold);
    setFont(labelFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);

    m_menu = new QMenu(this);
    m_systemAction = m_menu->addAction(QString());
    m_systemAction->setCheckable(true);
    connect(m_systemAction, &QAction::triggered, this, [this] {
        VornLanguageChoice::chooseSystem(*m_state, m_onSelect);
        // Clicking a checkable action toggles its own mark first, so the marks are set again from
        // the state even if the choice changed nothing.
        refresh();
    });
    m_menu->addSeparator();
    for (const VornLanguage language : VornLanguages::sortedCases()) {
        QAction* action = m_menu->addAction(VornLanguageChoice::displayLabel(language));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, language] {
            VornLanguageChoice::chooseLanguage(*m_state, language, m_onSelect);
            refresh();
        });
        m_languageActions.push_back(action);
    }
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { refresh(); });
    connect(m_state, &VornLanguagePickerState::isFollowingSystemChanged, this, [this] { refresh(); });
    refresh();
}

VornLanguage VornLanguageMenuButton::language() const
{
    return m_binding && m_binding->get ? m_binding->get() : m_language;
}

void VornLanguageMenuButton::setLanguage(VornLanguage language)
{
    // In the binding form this value has no visible effect, since language() prefers the binding's
    // getter.
    m_language = language;
    refresh();
}

QString VornLanguageMenuButton::labelText() const
{
    return QString::fromStdString(shortCode(language()));
}

void VornLanguageMenuButton::refresh()
{
    const VornLanguage current = language();
    const bool following = m_state->isFollowingSystem();
    setToolTip(VornLanguageChoice::languageTitle(current));
    setAccessibleName(VornLanguageChoice::languageTitle(current));
    m_systemAction->setText(VornLanguageChoice::systemEntryLabel(current));
    m_systemAction->setChecked(following);
    const auto& sorted = VornLanguages::sortedCases();
    for (std::size_t i = 0; i < m_languageActions.size(); ++i) {
        // While the system is followed, no language is marked, not even the one in use. The index
        // is valid for both lists because build() added the actions in this same order.
        m_languageActions[i]->setChecked(!following && sorted[i] == current);
    }
    // The code's width can change, as from "TR" to "PT-PT", and with a fixed size policy the
    // layout must ask sizeHint() again.
    updateGeometry();
    update();
}

void VornLanguageMenuButton::showEvent(QShowEvent* event)
{
    m_state->syncFromDefaults();
    refresh();
    QToolButton::showEvent(event);
}

double VornLanguageMenuButton::globeSize() const
{
    // The symbol stands as tall as the label's capitals and a little more, like a symbol set in the same font.
    return std::round(QFontMetricsF(font()).capHeight() * 1.25);
}

QSize VornLanguageMenuButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // A globe of 10 and a text 15 wide give 8 + 10 + 4 + 15 + 8 = 45.
    const double width = horizontalPadding + globeSize() + spacing + metrics.horizontalAdvance(labelText()) +
                         horizontalPadding;
    const double height = verticalPadding + std::max(globeSize(), metrics.height()) + verticalPadding;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize VornLanguageMenuButton::minimumSizeHint() const
{
    return sizeHint();
}

void VornLanguageMenuButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel outline inside the widget, where its outer half
    // would otherwise be clipped.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, VornGlassTokens::surface2());
    painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1.0));
    painter.drawPath(capsule);

    // Content runs from the leading edge: the globe first, then the code (mirrored right to left).
    const QFontMetricsF metrics(font());
    const double globe = globeSize();
    const double contentWidth = globe + spacing + metrics.horizontalAdvance(labelText());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const double left = (width() - contentWidth) / 2;
    const double centreY = height() / 2.0;
    // With a width of 45 and content of 10 + 4 + 15 = 29, left is 8. The globe then starts at 8,
    // or at 8 + 29 - 10 = 27 when mirrored, where the text takes the 8 instead.
    const double globeLeft = rightToLeft ? left + contentWidth - globe : left;
    const QRectF globeRect(globeLeft, centreY - globe / 2, globe, globe);

    QPen symbolPen(VornGlassTokens::textPrimary(), std::max(1.0, globe / 10.0));
    painter.setPen(symbolPen);
    painter.setBrush(Qt::NoBrush);
    const QRectF sphere = globeRect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawEllipse(sphere);
    painter.drawEllipse(QRectF(sphere.center().x() - sphere.width() / 4, sphere.top(), sphere.width() / 2, sphere.height()));
    painter.drawLine(QPointF(sphere.left(), sphere.center().y()), QPointF(sphere.right(), sphere.center().y()));

    const double textLeft = rightToLeft ? left : left + globe + spacing;
    painter.setPen(VornGlassTokens::textPrimary());
    painter.setFont(font());
    painter.drawText(QRectF(textLeft, 0, metrics.horizontalAdvance(labelText()) + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, labelText());
}
