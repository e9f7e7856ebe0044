// A helper of the real-session tests: another program on the same desktop that offers the text
// "999" in every way a user could bring text to a control: it owns the clipboard and the
// selection (a middle click pastes it), and a drag that starts on its window carries it. Files
// dropped on it are printed, one path a line, on its standard output.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>

namespace {

class Source : public QLabel {
  public:
    Source() : QLabel(QStringLiteral("999")) {
        setWindowTitle(QStringLiteral("ramelo-text-source"));
        setAlignment(Qt::AlignCenter);
        resize(160, 80);
        setAcceptDrops(true);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { press_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - press_).manhattanLength() < 4) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("999"));
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls()) {
            std::printf("%s\n", url.toLocalFile().toLocal8Bit().constData());
        }
        std::fflush(stdout);
        event->acceptProposedAction();
    }

  private:
    QPoint press_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::clipboard()->setText(QStringLiteral("999"), QClipboard::Clipboard);
    QApplication::clipboard()->setText(QStringLiteral("999"), QClipboard::Selection);
    Source source;
    if (argc > 2) {
        source.move(QString::fromLocal8Bit(argv[1]).toInt(),
                    QString::fromLocal8Bit(argv[2]).toInt());
    }
    source.show();
    return app.exec();
}
