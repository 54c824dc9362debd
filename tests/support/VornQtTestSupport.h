#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

// Widget-test helpers shared by the Qt test programs (header only: the support library itself has no Qt).
namespace VornQtTestSupport {

// One application for the whole program, never destroyed: Qt's own globals may be gone by the time static objects are.
inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "vornkelo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// Runs posted events, deferred deletes included, a few rounds.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Shows the widget at `width` (its height for that width) and paints it on the dark ground with a margin.
inline QImage render(QWidget& widget, int width)
{
    widget.show();
    settle();
    const int height = widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height();
    widget.resize(width, height);
    settle();
    constexpr int margin = 12;
    QImage image(widget.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(QColor(0x1B, 0x1E, 0x2B));
    QPainter painter(&image);
    widget.render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

// Saves `render(widget, width)` as <name>.png, only when VORNKELO_SHOTS_DIR names a folder.
inline void shot(QWidget& widget, const char* name, int width)
{
    const QImage image = render(widget, width);
    const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
    if (dir == nullptr) {
        return;
    }
    std::filesystem::create_directories(dir);
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// A tooltip as QToolTip shows it: rich text when Qt guesses so, else the text itself (without invisible break
// opportunities); and whether that rich text
// holds an image (which Qt would load from its source).
struct ShownToolTip {
    QString text;
    bool holdsImage = false;
};

inline ShownToolTip shownToolTip(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip)) {
        return {toolTip, false};
    }
    QTextDocument document;
    document.setHtml(toolTip);
    bool holdsImage = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            holdsImage = holdsImage || fragment.fragment().charFormat().isImageFormat();
        }
    }
    // Zero-width spaces are break opportunities the tooltip helper adds; they show as nothing.
    return {document.toPlainText().remove(QChar(0x200B)), holdsImage};
}

} // namespace VornQtTestSupport
