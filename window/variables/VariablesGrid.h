#pragma once
// The variables grid: one row for each of the variables A to Z, a fixed
// label column and a value column the user can edit. Enter commits the last
// edited text to its variable.
#include <QTableWidget>
#include <QVector>

#include <cstdint>
#include <functional>

namespace orvale {

struct Variables;

class VariablesGrid : public QTableWidget {
public:
    static constexpr int ROWS = 26;

    explicit VariablesGrid(QWidget* parent = nullptr);

    // Where commits are stored: the interpreter's variables, or, when set,
    // `store` (the run control, which hands a store to a live run at a
    // statement boundary).
    void setVariables(Variables* values) { variables_ = values; }
    std::function<void(int row, std::int16_t value)> store;

    // "     %c = " for the row's letter.
    static QString labelText(int row);
    // The pixels a cell of `column` gives its text, and the fonts that make
    // every label and every 16-bit value fit there.
    int cellTextRoom(int column) const;
    QFont labelFont() const;
    QFont valueFont() const;
    // After the columns' widths are set: the label and value cells take
    // fonts that fit them.
    void fitFonts();
    QString cellText(int column, int row) const;
    void setCellText(int column, int row, const QString& text);

    // Both cells of every row: the labels and the values. A value that
    // differs from the one shown before (or stored from the grid since) is
    // highlighted until the next call, so each pause shows what changed
    // since the last one.
    void showValues(const QVector<int>& values);
    void clearHighlights();
    bool isHighlighted(int row) const;

    // The cell editor's text changed: remember it and its row.
    void cellTextEdited(int column, int row, const QString& value);
    // A key went down in the grid or its cell editor: Enter commits.
    // Throws ConversionError when the text is not an integer.
    void gridKeyPressed(int key);

    // Escape in the cell editor: the edit is dropped, and Enter stores
    // nothing until the next one.
    void cancelEdit();

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    QString gridEditText() const { return grid_edit_text_; }
    int gridEditRow() const { return grid_edit_row_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Variables* variables_ = nullptr;
    QString grid_edit_text_; // the value text the user last typed
    int grid_edit_row_ = 0;  // and its row
    bool edit_cancelled_ = false;
    QVector<int> shown_ = QVector<int>(ROWS, 0); // the values the cells stand for
};

bool is_enter_key(int key);

} // namespace orvale
