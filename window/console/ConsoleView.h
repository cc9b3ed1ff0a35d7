#pragma once
// The output console's view: a read-only, black memo that shows a
// ConsoleModel. Writers change the model on any thread; the model posts one
// notice per batch of changes, and the view then only takes the new line
// count and repaints the rows in sight, reading their text from the model.
// So a console of a million lines costs the view nothing, appending stays
// constant time, and clearing is as quick as clearing the model. When the
// model has dropped its oldest lines, the view's first row says how many:
// a notice of the view's own, not a console line.
#include "debugger/console_model.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

namespace orvale {

class ConsoleView : public QAbstractScrollArea {
public:
    explicit ConsoleView(ConsoleModel& model, QWidget* parent = nullptr);
    ~ConsoleView() override;

    // Takes the model's changes now and scrolls to the line being written.
    void refresh();

    // What the view shows when scrolled through: the model's lines as of the
    // last refresh.
    QStringList shownLines() const;
    int shownLineCount() const { return static_cast<int>(shown_count_); }
    // The notice drawn above the first line, empty when no line was dropped.
    QString droppedNotice() const;

    // The selection: whole lines, made with the mouse or Shift+arrows.
    bool hasSelection() const { return anchor_ >= 0; }
    QString selectedText() const; // its lines, each ended by a line feed
    void selectAll();
    void copy() const; // to the clipboard
    // Every line of the console as text, as Save output as... writes it.
    QByteArray outputBytes() const;
    void saveOutputAs();
    void saveOutputTo(const QString& path) const;
    QAction* copyAction() const { return copyAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }
    QAction* saveOutputAction() const { return saveOutputAction_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override; // a zoomed font changes the rows
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int lineHeight() const;
    int fullRows() const;
    void updateRange();
    std::size_t noticeRows() const { return shown_dropped_ > 0 ? 1 : 0; }

    // The console line at a point of the viewport (clamped to the lines).
    long lineAt(int y) const;
    void extendSelectionTo(long line);
    void ensureLineVisible(long line);

    ConsoleModel& model_;
    long anchor_ = -1; // where the selection began, -1 for none
    long caret_ = -1;  // where it ends
    QAction* copyAction_;
    QAction* selectAllAction_;
    QAction* saveOutputAction_;
    std::size_t shown_count_ = 0;
    std::size_t shown_dropped_ = 0;
    QElapsedTimer since_refresh_;
    QTimer deferred_refresh_;
};

} // namespace orvale
