/*
 * Keeps the whole text in full_ and shows it elided to the label's current content width, working
 * the elision out again on each new text and each resize. The minimum width hint is 0, so the
 * layout can shrink the label freely.
 */
#include "gui/mainwindow/elided_label.h"

#include <QResizeEvent>

namespace tessaron {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The layout gives it what is left, however long the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
}

}  // namespace tessaron
