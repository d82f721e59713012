// The preview window: gadgets, their events, and the rendered screen it paints.
#include "preview_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>

namespace morvane {

// The rendered screen at its own size; the screen view scrolls it.
class ScreenPicture : public QWidget {
    Q_OBJECT

public:
    // The picture is drawn at 0,0 and the widget is fixed to the picture's size, so every pixel is
    // painted and Qt need not clear the background first.
    explicit ScreenPicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Fixing the widget to the image's size is what makes the enclosing scroll area show scroll
    // bars when the window is smaller than the screen.
    void setScreen(ScreenImage rendered) {
        image = std::move(rendered);
        setFixedSize(image.width, image.height);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Wraps the pixels without copying them; they live until the next setScreen().
        const QImage view(image.rgb.data(), image.width, image.height, image.width * 3,
                          QImage::Format_RGB888);
        QPainter painter(this);
        painter.drawImage(0, 0, view);
    }

private:
    ScreenImage image;
};

// createGadgets must come before redraw, because redraw reads the gadgets and `picture`, which
// makeGadget creates.
PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Preview"));
    createGadgets();
    resize(kPreviewClientWidth, kPreviewClientHeight);
    // Room for the row of selectors, which ends at x 416, and for a little of the screen.
    setMinimumSize(416 + kPreviewMargin, kPreviewViewTop + 64);
    // Until showFont is called, fontShown holds only zero bytes, so the text first draws as blank
    // glyphs.
    redraw();
}

// One loop over kPreviewGadgets, then the selectors' items and the starting values.
void PreviewWindow::createGadgets() {
    // Each row's id indexes `gadgets`; the array has one slot per row of kPreviewGadgets, and the
    // ids run 0 to 5.
    for (const auto& row : kPreviewGadgets) {
        QWidget* widget = makeGadget(row.kind, QString::fromUtf8(row.caption));
        widget->setObjectName(kit::gadgetName(row, 0));
        widget->setAccessibleName(widget->objectName());
        widget->setGeometry(kit::gadgetGeometry(row, 0));
        // A row with an empty tooltip leaves its widget without one.
        if (*row.toolTip != '\0') {
            widget->setToolTip(QString::fromUtf8(row.toolTip));
        }
        gadgets[static_cast<std::size_t>(row.id)] = widget;
    }
    // The item index equals the colour number, which colours() relies on when it casts
    // currentIndex back to ZxColour.
    for (int colour = 0; colour < kZxColourCount; ++colour) {
        const QString name = QString::number(colour) + QLatin1Char(' ') +
                             QString::fromLatin1(kZxColourNames[static_cast<std::size_t>(colour)]);
        gadget<QComboBox>(PreviewGadgetId::InkSelector)->addItem(QStringLiteral("ink ") + name);
        gadget<QComboBox>(PreviewGadgetId::PaperSelector)->addItem(QStringLiteral("paper ") + name);
    }
    // The item at index i is scale i+1, so index 0 is "x1"; scale() adds the 1 back.
    for (int scale = 1; scale <= kMaxPreviewScale; ++scale) {
        gadget<QComboBox>(PreviewGadgetId::ScaleSelector)
            ->addItem(QStringLiteral("x") + QString::number(scale));
    }
    const ScreenColours defaults;
    gadget<QComboBox>(PreviewGadgetId::InkSelector)->setCurrentIndex(static_cast<int>(defaults.ink));
    gadget<QComboBox>(PreviewGadgetId::PaperSelector)->setCurrentIndex(static_cast<int>(defaults.paper));
    gadget<QCheckBox>(PreviewGadgetId::BrightBox)->setChecked(defaults.bright);
    // The default scale of 2 selects index 1, "x2".
    gadget<QComboBox>(PreviewGadgetId::ScaleSelector)->setCurrentIndex(kPreviewDefaultScale - 1);
    gadget<QPlainTextEdit>(PreviewGadgetId::TextBox)->setPlainText(QString::fromLatin1(kPreviewSampleText));
    // Connected once the starting values are set, so that setting them sends no events.
    for (const auto& row : kPreviewGadgets) {
        connectGadget(gadgets[static_cast<std::size_t>(row.id)], row.id);
    }
}

// Every widget is parented to the window, so Qt deletes it with the window. The ScreenView case
// also stores `picture`, which redraw and growToFitTheScreen use. Any other kind returns nullptr.
QWidget* PreviewWindow::makeGadget(PreviewGadgetKind kind, const QString& caption) {
    switch (kind) {
        case PreviewGadgetKind::TextBox: {
            auto* box = new QPlainTextEdit(this);
            box->setLineWrapMode(QPlainTextEdit::NoWrap);
            box->setTabChangesFocus(true);
            return box;
        }
        case PreviewGadgetKind::Selector:
            return new QComboBox(this);
        case PreviewGadgetKind::CheckBox:
            return new QCheckBox(caption, this);
        case PreviewGadgetKind::ScreenView: {
            auto* view = new QScrollArea(this);
            view->setFrameShape(QFrame::NoFrame);
            view->setBackgroundRole(QPalette::Dark);
            picture = new ScreenPicture(view);
            view->setWidget(picture);
            return view;
        }
    }
    return nullptr;
}

// The signal is chosen by the widget's actual type. The scroll area matches no branch, so the
// screen view is never connected. Each lambda captures its id, so onGadget knows which control
// changed.
void PreviewWindow::connectGadget(QWidget* widget, PreviewGadgetId id) {
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        connect(box, &QPlainTextEdit::textChanged, this, [this, id] { onGadget(id); });
    } else if (auto* selector = qobject_cast<QComboBox*>(widget)) {
        connect(selector, &QComboBox::currentIndexChanged, this, [this, id] { onGadget(id); });
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        connect(check, &QCheckBox::toggled, this, [this, id] { onGadget(id); });
    }
}

void PreviewWindow::onGadget(PreviewGadgetId id) {
    switch (id) {
        case PreviewGadgetId::TextBox:
        case PreviewGadgetId::InkSelector:
        case PreviewGadgetId::PaperSelector:
        case PreviewGadgetId::BrightBox:
            redraw();
            break;
        case PreviewGadgetId::ScaleSelector:
            // The screen is drawn again at the new scale first, so growToFitTheScreen measures the
            // picture's new size.
            redraw();
            growToFitTheScreen();
            break;
        case PreviewGadgetId::ScreenView:  // sends no events
            break;
    }
}

// When the font is equal to the one shown, nothing is rendered, so callers may pass the font after
// every edit.
void PreviewWindow::showFont(const std::array<std::uint8_t, kFontBytes>& font) {
    if (font != fontShown) {
        fontShown = font;
        redraw();
    }
}

int PreviewWindow::scale() const {
    return gadget<QComboBox>(PreviewGadgetId::ScaleSelector)->currentIndex() + 1;
}

ScreenColours PreviewWindow::colours() const {
    return {static_cast<ZxColour>(gadget<QComboBox>(PreviewGadgetId::InkSelector)->currentIndex()),
            static_cast<ZxColour>(gadget<QComboBox>(PreviewGadgetId::PaperSelector)->currentIndex()),
            gadget<QCheckBox>(PreviewGadgetId::BrightBox)->isChecked()};
}

// A larger scale widens the window as far as the screen needs; a smaller one leaves it as it is.
void PreviewWindow::growToFitTheScreen() {
    // The width and height only ever grow. With a 768-pixel-wide picture in a 520-wide window, the
    // width becomes 4+768+4 = 776. A narrower picture keeps 520.
    resize(std::max(width(), kPreviewMargin + picture->width() + kPreviewMargin),
           std::max(height(), kPreviewViewTop + picture->height() + kPreviewMargin));
}

// Only the text box's width and the screen view's size follow the window; every x, y and the text
// box's height stay as the table sets them. At the opening 520 x 480, this gives a text box 512
// wide and a view of 512 x 384, as in kPreviewGadgets.
void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int inside = width() - 2 * kPreviewMargin;
    QWidget* text = gadgets[static_cast<std::size_t>(PreviewGadgetId::TextBox)];
    text->resize(inside, text->height());
    gadgets[static_cast<std::size_t>(PreviewGadgetId::ScreenView)]->resize(
        inside, height() - kPreviewViewTop - kPreviewMargin);
}

// The text goes to renderScreen as UTF-32, one element per code point. The scale and colours are
// read from the gadgets on each call, so no copy of them can go stale.
void PreviewWindow::redraw() {
    const std::u32string text =
        gadget<QPlainTextEdit>(PreviewGadgetId::TextBox)->toPlainText().toStdU32String();
    picture->setScreen(renderScreen(fontShown, text, scale(), colours()));
}

}  // namespace morvane

#include "preview_window.moc"
