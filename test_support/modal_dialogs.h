// Answers the modal dialogs that a window test's action opens, in order, checking each against
// what the test expects. A dialog that nobody expected, or another class than expected, is
// recorded and closed at once, so a test fails quickly instead of waiting for its timeout.
#pragma once

#include <deque>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace kit_test {

class ModalDialogs {
public:
    ModalDialogs() {
        timer.setInterval(5);  // nested event loops of modal dialogs run timers too
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    // A message box with exactly this title and text, no icon and one OK button; OK is clicked.
    void expectMessage(const QString& title, const QString& text) {
        expect("QMessageBox", title, [this, title, text](QWidget& widget) {
            auto& box = static_cast<QMessageBox&>(widget);
            if (box.text() != text) {
                problems << QStringLiteral("box \"%1\": text \"%2\", expected \"%3\"")
                                .arg(title, box.text(), text);
            }
            if (box.icon() != QMessageBox::NoIcon) {
                problems << QStringLiteral("box \"%1\" has an icon").arg(title);
            }
            if (box.standardButtons() != QMessageBox::Ok) {
                problems << QStringLiteral("box \"%1\" has buttons other than OK").arg(title);
            }
            box.button(QMessageBox::Ok)->click();
        });
    }

    // A file dialog with this title; `answer` chooses a file or cancels.
    void expectFileDialog(const QString& title, std::function<void(QFileDialog&)> answer) {
        expect("QFileDialog", title,
               [answer = std::move(answer)](QWidget& widget) { answer(static_cast<QFileDialog&>(widget)); });
    }

    // A file dialog with this title that is given `path` (a name in its folder, or a full path
    // after it moved to `folder` when that is given) and accepted.
    void chooseFile(const QString& title, const QString& path, const QString& folder = {}) {
        expectFileDialog(title, [path, folder](QFileDialog& dialog) {
            if (!folder.isEmpty()) {
                dialog.setDirectory(folder);
            }
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();  // QFileDialog hides its own accept()
        });
    }

    void cancelFileDialog(const QString& title) {
        expectFileDialog(title, [](QFileDialog& dialog) { dialog.reject(); });
    }

    // Any other modal widget: its class name (as metaObject()->className() gives it) and title.
    void expect(const QString& className, const QString& title, std::function<void(QWidget&)> answer) {
        steps.push_back({className, title, std::move(answer)});
    }

    // Everything expected was answered and nothing went wrong.
    bool done() const { return steps.empty() && problems.isEmpty(); }

    // What went wrong, for QVERIFY2 or a GoogleTest message: problems, then unanswered steps.
    QString report() const {
        QStringList lines = problems;
        for (const Step& step : steps) {
            lines << QStringLiteral("%1 \"%2\" never opened").arg(step.className, step.title);
        }
        return lines.join(QLatin1Char('\n'));
    }

    QStringList problems;

private:
    struct Step {
        QString className;
        QString title;
        std::function<void(QWidget&)> answer;
    };

    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        const QString className = QString::fromLatin1(modal->metaObject()->className());
        if (steps.empty()) {
            problems << QStringLiteral("unexpected %1 \"%2\"").arg(className, modal->windowTitle());
            modal->close();
            return;
        }
        const Step step = steps.front();
        steps.pop_front();
        if (!modal->inherits(step.className.toLatin1().constData()) || modal->windowTitle() != step.title) {
            problems << QStringLiteral("expected %1 \"%2\", got %3 \"%4\"")
                            .arg(step.className, step.title, className, modal->windowTitle());
            modal->close();
            return;
        }
        step.answer(*modal);  // a dialog that this opens is answered from its own event loop
    }

    QTimer timer;
    std::deque<Step> steps;
};

}  // namespace kit_test
