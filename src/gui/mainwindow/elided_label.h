// A one-line text that never asks for more room than it is given: it is
// shown cut short with "..." where it does not fit, and whole as its
// tooltip.  For the status bar's message, which must not widen the window.
#pragma once

#include <QLabel>

namespace tessaron {

class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString full_;
};

}  // namespace tessaron
