#pragma once
// Places the main window's controls when the window grows. At the designed
// client size every control keeps exactly the place and size it was given;
// the extra room of a larger window goes to the controls that show text (the
// editor, the console and the variables grid), while the board row and the
// tool strip keep their size and only move down with the editor's bottom
// edge. No layout manager is used, so nothing moves by a pixel at the
// designed size.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

namespace orvale {

class GrowingLayout : public QObject {
public:
    // How a control takes the extra width (dx) and height (dy). The editor
    // takes the upper half of dy, the console the lower half.
    enum class Rule {
        Editor,      // grows by dx and by the upper half of dy
        BelowEditor, // keeps its size, moves down by the upper half of dy
        Console,     // moves down by the upper half, grows by dx and the lower half
        RightColumn, // moves right by dx, grows by dy
        TallerBy,    // grows by dy (a control inside a RightColumn panel)
        BottomEdge,  // moves down by dy, grows by dx
    };

    // `client` is the widget whose resizes are followed; `designed` its size
    // at which every control stands where it was placed.
    GrowingLayout(QWidget* client, QSize designed);

    // Takes the control's present geometry as its place at the designed size.
    void add(QWidget* control, Rule rule);
    // Every child widget of the client not yet added, with `rule`.
    void addRemaining(Rule rule);

    // A bar shown over the editor's top edge while it is visible (the find
    // bar): the editor gives it its height, and the window keeps its size.
    void setEditorBar(QWidget* bar);
    // Places every control again (the bar's height changed).
    void relayout() { place(); }

    // The upper half of the extra height, which the editor takes.
    static int editorShare(int extraHeight) { return (extraHeight + 1) / 2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    struct Item {
        QWidget* control;
        QRect designed;
        Rule rule;
    };
    QWidget* client_;
    QSize designed_;
    QVector<Item> items_;
    QWidget* editor_bar_ = nullptr;
};

} // namespace orvale
