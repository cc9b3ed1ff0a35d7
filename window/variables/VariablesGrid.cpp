#include "variables/VariablesGrid.h"

#include "support/ConversionError.h"
#include "support/GuardedHandler.h"
#include "support/WindowFonts.h"
#include "interpreter/host.h"
#include "interpreter/int_text.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QStyledItemDelegate>

namespace orvale {

bool is_enter_key(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace {

// The value column's cell editor: reports each change of its text to the
// grid, and lets the grid see Enter before the editor closes.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(VariablesGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setFrame(false);
            const int row = index.row();
            const int column = index.column();
            QObject::connect(line, &QLineEdit::textEdited, grid_,
                             [this, column, row](const QString& text) {
                                 grid_->cellTextEdited(column, row, text);
                             });
        }
        return editor;
    }

    // A value the last pause changed keeps its yellow on the current cell
    // too: there the selection shows as a frame in its colour rather than
    // as a fill over the mark.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.data(Qt::BackgroundRole).isValid() ||
            !option.state.testFlag(QStyle::State_Selected)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem marked(option);
        marked.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, marked, index);
        const QPalette::ColorGroup group =
            option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setPen(QPen(option.palette.color(group, QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A conversion error leaves the editor open, as it leaves the
            // key unhandled.
            if (is_enter_key(key) && !guarded([&] { grid_->gridKeyPressed(key); })) return true;
            if (key == Qt::Key_Escape) grid_->cancelEdit(); // then the editor closes, reverted
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    VariablesGrid* grid_;
};

} // namespace

VariablesGrid::VariablesGrid(QWidget* parent) : QTableWidget(ROWS, 2, parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Rows of 14 pixels and columns of 50, each with its one-pixel grid line.
    verticalHeader()->setMinimumSectionSize(15);
    verticalHeader()->setDefaultSectionSize(15);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(10);
    setColumnWidth(0, 51);
    setColumnWidth(1, 51);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setItemDelegateForColumn(1, new CellDelegate(this));
    for (int row = 0; row < ROWS; ++row) {
        // The label column is fixed: not selectable, not editable.
        auto* label = new QTableWidgetItem(labelText(row));
        label->setFlags(Qt::ItemIsEnabled);
        label->setBackground(palette().color(QPalette::Button));
        setItem(row, 0, label);
        setItem(row, 1, new QTableWidgetItem(QString()));
    }
    setCurrentCell(0, 1);
    fitFonts();
}

void VariablesGrid::fitFonts() {
    const QFont labels = labelFont();
    const QFont values = valueFont();
    for (int row = 0; row < ROWS; ++row) {
        item(row, 0)->setFont(labels);
        item(row, 1)->setFont(values);
    }
}

int VariablesGrid::cellTextRoom(int column) const {
    // A cell's text keeps the style's focus margin and a pixel on either
    // side, and the grid line takes one.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return columnWidth(column) - 2 * margin - 1;
}

QFont VariablesGrid::labelFont() const {
    QStringList labels;
    for (int row = 0; row < ROWS; ++row) labels << labelText(row);
    return fitted_font(font(), labels, cellTextRoom(0));
}

QFont VariablesGrid::valueFont() const {
    return fitted_font(font(), {widest_value_text(font())}, cellTextRoom(1));
}

QString VariablesGrid::labelText(int row) {
    return QStringLiteral("     %1 = ").arg(QChar(char16_t(u'A' + row)));
}

QString VariablesGrid::cellText(int column, int row) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void VariablesGrid::setCellText(int column, int row, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column)) cell->setText(text);
}

namespace {
const QColor kChangedBackground(255, 255, 128);
} // namespace

void VariablesGrid::showValues(const QVector<int>& values) {
    for (int row = 0; row < ROWS && row < values.size(); ++row) {
        setCellText(0, row, labelText(row));
        QTableWidgetItem* cell = item(row, 1);
        if (cell == nullptr) continue;
        const bool changed = values[row] != shown_[row];
        shown_[row] = values[row];
        cell->setText(QString::number(values[row]));
        cell->setData(Qt::BackgroundRole, changed ? QVariant(kChangedBackground) : QVariant());
    }
}

void VariablesGrid::clearHighlights() {
    for (int row = 0; row < ROWS; ++row)
        if (QTableWidgetItem* cell = item(row, 1)) cell->setData(Qt::BackgroundRole, QVariant());
}

bool VariablesGrid::isHighlighted(int row) const {
    const QTableWidgetItem* cell = item(row, 1);
    return cell != nullptr && cell->data(Qt::BackgroundRole).isValid();
}

void VariablesGrid::cancelEdit() {
    grid_edit_text_.clear();
    edit_cancelled_ = true;
}

void VariablesGrid::cellTextEdited(int, int row, const QString& value) {
    edit_cancelled_ = false;
    grid_edit_text_ = value;
    grid_edit_row_ = row;
}

void VariablesGrid::gridKeyPressed(int key) {
    if (!is_enter_key(key) || edit_cancelled_) return;
    const QByteArray text = grid_edit_text_.toLatin1();
    const std::string_view trimmed = trim_text(std::string_view(text.constData(), text.size()));
    grid_edit_text_ = QString::fromLatin1(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    std::int32_t value = 0;
    if (!parse_int32(trimmed, value)) throw ConversionError(invalid_integer_message(trimmed));
    // The low 16 bits, taken as a signed number.
    const auto stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    if (store)
        store(grid_edit_row_, stored);
    else if (variables_)
        variables_->set(grid_edit_row_, stored);
    // What the cell stands for now: the next pause marks it only if the
    // program changes it.
    if (grid_edit_row_ >= 0 && grid_edit_row_ < ROWS) shown_[grid_edit_row_] = stored;
}

void VariablesGrid::keyPressEvent(QKeyEvent* event) {
    if (is_enter_key(event->key())) {
        if (!guarded([&] { gridKeyPressed(event->key()); })) return;
        // Then Enter opens the value cell's editor, as in a classic grid.
        if (!isEditing() && currentIndex().isValid() && currentIndex().column() == 1)
            edit(currentIndex());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace orvale
