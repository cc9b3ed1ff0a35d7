#pragma once
// The variables grid: one row for each of the variables A to Z, a fixed
// label column and a value column the user can edit. Enter commits the last
// edited text to its variable.
#include <QTableWidget>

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
    QString cellText(int column, int row) const;
    void setCellText(int column, int row, const QString& text);

    // Both cells of every row: the labels and the given value texts. A value
    // that differs from the one shown before is highlighted until the next
    // call, so each pause shows what changed since the last one.
    void showValueTexts(const QStringList& values);
    void clearHighlights();
    bool isHighlighted(int row) const;

    // The cell editor's text changed: remember it and its row.
    void cellTextEdited(int column, int row, const QString& value);
    // A key went down in the grid or its cell editor: Enter commits.
    // Throws ConversionError when the text is not an integer.
    void gridKeyPressed(int key);

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    QString gridEditText() const { return grid_edit_text_; }
    int gridEditRow() const { return grid_edit_row_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Variables* variables_ = nullptr;
    QString grid_edit_text_; // the value text the user last typed
    int grid_edit_row_ = 0;  // and its row
};

bool is_enter_key(int key);

} // namespace orvale
