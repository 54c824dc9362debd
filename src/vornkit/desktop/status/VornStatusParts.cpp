#include "vornkit/desktop/status/VornStatusParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTimer>

#include "vornkit/desktop/design/VornWidgetText.h"

namespace VornStatusParts {
namespace {

// The ink of a mark cut into a filled symbol: the dark of the glass ground.
const QColor cutInk(18, 20, 30);

QPainterPath checkPath(const QRectF& b)
{
    QPainterPath path;
    path.moveTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.52);
    path.lineTo(b.left() + b.width() * 0.44, b.top() + b.height() * 0.67);
    path.lineTo(b.left() + b.width() * 0.72, b.top() + b.height() * 0.36);
    return path;
}

QPolygonF boltPolygon(const QRectF& b)
{
    const auto at = [&](double x, double y) { return QPointF(b.left() + b.width() * x, b.top() + b.height() * y); };
    return QPolygonF({at(0.58, 0.04), at(0.18, 0.56), at(0.46, 0.56), at(0.40, 0.96), at(0.82, 0.42), at(0.54, 0.42),
                      at(0.58, 0.04)});
}

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

QFont font(double pixelSize, QFont::Weight weight, bool monospaced)
{
    QFont result = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    if (monospaced) {
        result.setStyleHint(QFont::Monospace);
    }
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    result.setWeight(weight);
    return result;
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const double line = std::max(1.0, s * 0.11);
    const auto at = [&](double x, double y) { return QPointF(b.left() + s * x, b.top() + s * y); };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(color, line));

    if (name == "checkmark.seal.fill") {
        QPolygonF seal;
        for (int i = 0; i < 24; ++i) {
            const double angle = i * std::numbers::pi / 12;
            const double r = (i % 2 == 0 ? 0.5 : 0.42) * s;
            seal << QPointF(b.center().x() + r * std::cos(angle), b.center().y() + r * std::sin(angle));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(seal);
        painter.setPen(strokePen(cutInk, line));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(checkPath(b));
    } else if (name == "checkmark.circle.fill" || name == "bolt.circle.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(b.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        if (name == "checkmark.circle.fill") {
            painter.setPen(strokePen(cutInk, line));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(checkPath(b));
        } else {
            painter.setBrush(cutInk);
            painter.drawPolygon(boltPolygon(b.adjusted(s * 0.22, s * 0.18, -s * 0.22, -s * 0.18)));
        }
    } else if (name == "circle") {
        painter.drawEllipse(b.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
    } else if (name == "xmark") {
        painter.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        painter.drawLine(at(0.78, 0.22), at(0.22, 0.78));
    } else if (name == "bolt.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(boltPolygon(b));
    } else if (name == "sun.max.fill") {
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.32, 0.32), at(0.68, 0.68)));
        for (int i = 0; i < 8; ++i) {
            const double angle = i * std::numbers::pi / 4;
            const QPointF c = b.center();
            painter.drawLine(QPointF(c.x() + 0.32 * s * std::cos(angle), c.y() + 0.32 * s * std::sin(angle)),
                             QPointF(c.x() + 0.46 * s * std::cos(angle), c.y() + 0.46 * s * std::sin(angle)));
        }
    } else if (name == "xmark.octagon.fill") {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            const double angle = std::numbers::pi / 8 + i * std::numbers::pi / 4;
            octagon << QPointF(b.center().x() + 0.5 * s * std::cos(angle), b.center().y() + 0.5 * s * std::sin(angle));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(octagon);
        painter.setPen(strokePen(cutInk, line));
        painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
        painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
    } else if (name == "scope") {
        painter.drawEllipse(b.adjusted(s * 0.16, s * 0.16, -s * 0.16, -s * 0.16));
        painter.drawLine(at(0.5, 0.02), at(0.5, 0.3));
        painter.drawLine(at(0.5, 0.7), at(0.5, 0.98));
        painter.drawLine(at(0.02, 0.5), at(0.3, 0.5));
        painter.drawLine(at(0.7, 0.5), at(0.98, 0.5));
    } else if (name == "chart.bar.xaxis") {
        painter.drawLine(at(0.08, 0.9), at(0.92, 0.9));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(at(0.16, 0.5), at(0.32, 0.8)));
        painter.drawRect(QRectF(at(0.42, 0.18), at(0.58, 0.8)));
        painter.drawRect(QRectF(at(0.68, 0.38), at(0.84, 0.8)));
    } else if (name == "rectangle.inset.topright.filled") {
        painter.drawRoundedRect(QRectF(at(0.06, 0.16), at(0.94, 0.84)), s * 0.1, s * 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(at(0.54, 0.3), at(0.8, 0.5)));
    } else if (name == "thermometer.medium") {
        painter.drawRoundedRect(QRectF(at(0.4, 0.04), at(0.6, 0.66)), s * 0.1, s * 0.1);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.3, 0.6), at(0.7, 0.98)));
        painter.drawLine(at(0.5, 0.4), at(0.5, 0.7));
    } else if (name == "square.grid.2x2.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (double x : {0.08, 0.54}) {
            for (double y : {0.08, 0.54}) {
                painter.drawRoundedRect(QRectF(at(x, y), at(x + 0.38, y + 0.38)), s * 0.08, s * 0.08);
            }
        }
    } else if (name == "memorychip") {
        painter.drawRoundedRect(QRectF(at(0.22, 0.22), at(0.78, 0.78)), s * 0.08, s * 0.08);
        for (double p : {0.36, 0.5, 0.64}) {
            painter.drawLine(at(p, 0.04), at(p, 0.2));
            painter.drawLine(at(p, 0.8), at(p, 0.96));
            painter.drawLine(at(0.04, p), at(0.2, p));
            painter.drawLine(at(0.8, p), at(0.96, p));
        }
    } else if (name == "externaldrive.badge.timemachine") {
        painter.drawRoundedRect(QRectF(at(0.04, 0.3), at(0.7, 0.7)), s * 0.1, s * 0.1);
        painter.drawPoint(at(0.56, 0.5));
        painter.drawEllipse(QRectF(at(0.6, 0.54), at(0.98, 0.92)));
        painter.drawLine(at(0.79, 0.64), at(0.79, 0.74));
        painter.drawLine(at(0.79, 0.74), at(0.87, 0.78));
    } else {
        painter.drawEllipse(b.adjusted(s * 0.3, s * 0.3, -s * 0.3, -s * 0.3));
    }
    painter.restore();
}

} // namespace VornStatusParts

// ---- VornStatusText

VornStatusText::VornStatusText(QString text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(std::move(color))
{
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void VornStatusText::setMaximumLines(int lines)
{
    m_maxLines = std::max(1, lines);
    // A text of several lines grows to the height its width needs.
    QSizePolicy policy(sizePolicy().horizontalPolicy(), m_maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

QStringList VornStatusText::linesFor(double width) const
{
    const QFontMetricsF metrics(font());
    if (m_maxLines <= 1) {
        return {metrics.elidedText(m_text, m_elide, width)};
    }
    QStringList lines;
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < m_maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = m_text.mid(consumed).trimmed();
    if (!rest.isEmpty()) {
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

QStringList VornStatusText::shownLines() const
{
    return linesFor(width());
}

QSize VornStatusText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize VornStatusText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))) + 1,
            static_cast<int>(std::ceil(metrics.height()))};
}

int VornStatusText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const auto count = std::max<qsizetype>(1, linesFor(std::max(1, width)).size());
    return static_cast<int>(std::ceil(metrics.height() * static_cast<double>(count)));
}

void VornStatusText::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QStringList lines = linesFor(width());
    const double lineHeight = metrics.height();
    double y = std::max(0.0, (height() - lineHeight * static_cast<double>(lines.size())) / 2);
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

// ---- VornStatusChip

VornStatusChip::VornStatusChip(QString text, Look look, bool clickable, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look))
{
    setText(VornWidgetText::escapedMnemonic(text));
    setAccessibleName(text);
    setFont(m_look.font);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString VornStatusChip::title() const
{
    return VornWidgetText::shownMnemonicText(text());
}

QSize VornStatusChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * m_look.horizontalPadding;
    int parts = 0;
    if (m_look.dotDiameter > 0) {
        width += m_look.dotDiameter;
        ++parts;
    }
    if (m_look.symbolSize > 0) {
        width += m_look.symbolSize;
        ++parts;
    }
    if (const QString shown = title(); !shown.isEmpty()) {
        width += metrics.horizontalAdvance(shown);
        ++parts;
    }
    width += std::max(0, parts - 1) * m_look.spacing;
    const double content = std::max({metrics.height(), m_look.symbolSize, m_look.dotDiameter});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * m_look.verticalPadding))};
}

QSize VornStatusChip::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const QFontMetricsF metrics(font());
    const int textWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(title())));
    const int ellipsis = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))));
    return {hint.width() - textWidth + std::min(textWidth, ellipsis * 3), hint.height()};
}

void VornStatusChip::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (isDown()) {
        painter.setOpacity(0.78);
    }
    const double radius = m_look.cornerRadius < 0 ? bounds.height() / 2 : m_look.cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, m_look.fill);
    if (m_look.border.alpha() > 0) {
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        const double innerRadius = std::max(0.0, radius - 0.5);
        painter.setPen(QPen(m_look.border, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(m_look.content, 1.0, Qt::DotLine));
        painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), std::max(0.0, radius - 1.5),
                                std::max(0.0, radius - 1.5));
    }

    // The content is centred; the text gives way first when the chip is narrower than it wants.
    const QFontMetricsF metrics(font());
    const QSize hint = sizeHint();
    const QString title = this->title();
    const double textWidth = metrics.horizontalAdvance(title);
    const double shortBy = std::max(0.0, static_cast<double>(hint.width() - width()));
    const double shownTextWidth = std::max(0.0, textWidth - shortBy);
    double contentWidth = hint.width() - 2 * m_look.horizontalPadding - (textWidth - shownTextWidth);
    double x = std::max(m_look.horizontalPadding, (bounds.width() - contentWidth) / 2);
    const double midY = bounds.height() / 2;
    if (m_look.dotDiameter > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.content);
        painter.drawEllipse(QRectF(x, midY - m_look.dotDiameter / 2, m_look.dotDiameter, m_look.dotDiameter));
        x += m_look.dotDiameter + m_look.spacing;
    }
    if (m_look.symbolSize > 0) {
        VornStatusParts::drawSymbol(painter, m_look.symbol,
                                    QRectF(x, midY - m_look.symbolSize / 2, m_look.symbolSize, m_look.symbolSize),
                                    m_look.content);
        x += m_look.symbolSize + m_look.spacing;
    }
    if (!title.isEmpty() && shownTextWidth > 0) {
        painter.setPen(m_look.textColor.isValid() ? m_look.textColor : m_look.content);
        painter.setFont(font());
        const QString shown = metrics.elidedText(title, Qt::ElideRight, shownTextWidth + 0.5);
        painter.drawText(QRectF(x, 0, shownTextWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

// ---- VornStatusSpinner

VornStatusSpinner::VornStatusSpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_timer->start();
}

void VornStatusSpinner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double r = m_diameter * 0.36;
    for (int i = 0; i < 12; ++i) {
        const double angle = (m_angle + i * 30) * std::numbers::pi / 180;
        QColor tick = m_color;
        tick.setAlphaF(static_cast<float>(0.15 + 0.85 * i / 11.0));
        painter.setPen(QPen(tick, std::max(1.2, m_diameter * 0.1), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() + r * 0.55 * std::cos(angle), c.y() + r * 0.55 * std::sin(angle)),
                         QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)));
    }
}

// ---- VornStatusSymbol

VornStatusSymbol::VornStatusSymbol(std::string name, QColor color, int size, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_color(std::move(color)), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void VornStatusSymbol::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    VornStatusParts::drawSymbol(painter, m_name, QRectF(rect()), m_color);
}

// ---- VornStatusGrid

VornStatusGrid::VornStatusGrid(double minColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), m_minColumnWidth(minColumnWidth), m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VornStatusGrid::addChild(QWidget* child)
{
    child->setParent(this);
    m_children.push_back(child);
    updateGeometry();
}

int VornStatusGrid::columnsFor(int width) const
{
    const int count = static_cast<int>(m_children.size());
    if (count == 0) {
        return 1;
    }
    const int fit = static_cast<int>(std::floor((width + m_columnSpacing) / (m_minColumnWidth + m_columnSpacing)));
    return std::clamp(fit, 1, count);
}

int VornStatusGrid::rowHeight(int row, int columns, int columnWidth) const
{
    int tallest = 0;
    for (int i = row * columns; i < std::min<int>((row + 1) * columns, static_cast<int>(m_children.size())); ++i) {
        const QWidget* child = m_children[static_cast<std::size_t>(i)];
        const int h = child->hasHeightForWidth() ? child->heightForWidth(columnWidth) : child->sizeHint().height();
        tallest = std::max(tallest, h);
    }
    return tallest;
}

int VornStatusGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    const int rows = (static_cast<int>(m_children.size()) + columns - 1) / columns;
    const int columnWidth = std::max(1, (width - (columns - 1) * m_columnSpacing) / columns);
    int total = 0;
    for (int row = 0; row < rows; ++row) {
        total += rowHeight(row, columns, columnWidth) + (row > 0 ? m_rowSpacing : 0);
    }
    return total;
}

QSize VornStatusGrid::sizeHint() const
{
    const int width = static_cast<int>(std::ceil(m_minColumnWidth));
    return {width, heightForWidth(width)};
}

QSize VornStatusGrid::minimumSizeHint() const
{
    return {std::min(120, static_cast<int>(m_minColumnWidth)), 0};
}

void VornStatusGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void VornStatusGrid::place()
{
    const int columns = columnsFor(width());
    const int columnWidth = std::max(1, (width() - (columns - 1) * m_columnSpacing) / columns);
    int y = 0;
    for (int row = 0; row * columns < static_cast<int>(m_children.size()); ++row) {
        const int h = rowHeight(row, columns, columnWidth);
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            if (index >= static_cast<int>(m_children.size())) {
                break;
            }
            m_children[static_cast<std::size_t>(index)]->setGeometry(column * (columnWidth + m_columnSpacing), y,
                                                                     columnWidth, h);
        }
        y += h + m_rowSpacing;
    }
}

// ---- VornStatusFlow

VornStatusFlow::VornStatusFlow(int spacing, int lineSpacing, QWidget* parent)
    : QWidget(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VornStatusFlow::addChild(QWidget* child)
{
    child->setParent(this);
    m_children.push_back(child);
    updateGeometry();
}

int VornStatusFlow::singleLineWidth() const
{
    int total = 0;
    for (const QWidget* child : m_children) {
        total += child->sizeHint().width() + (total > 0 ? m_spacing : 0);
    }
    return total;
}

int VornStatusFlow::layout(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget* child : m_children) {
        QSize size = child->sizeHint();
        // A child wider than the whole line gets the line and cuts its text.
        size.setWidth(std::min(size.width(), std::max(1, width)));
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        if (apply) {
            child->setGeometry(x, y, size.width(), size.height());
        }
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}

// Children are vertically centred within a line only by their equal heights; badges share one height.
int VornStatusFlow::heightForWidth(int width) const
{
    return layout(width, false);
}

QSize VornStatusFlow::sizeHint() const
{
    const int width = singleLineWidth();
    return {width, layout(width, false)};
}

QSize VornStatusFlow::minimumSizeHint() const
{
    int widest = 0;
    for (const QWidget* child : m_children) {
        widest = std::max(widest, child->minimumSizeHint().width());
    }
    return {widest, 0};
}

void VornStatusFlow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    (void)layout(width(), true);
}
