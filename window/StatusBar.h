#pragma once
// The window's status bar: sunken panels side by side, each with a fixed
// width but the last, which reaches to the right edge.
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace orvale {

class StatusBar : public QWidget {
public:
    StatusBar(const QVector<int>& panel_widths, QWidget* parent = nullptr);

    QString panelText(int index) const { return texts_.value(index); }
    void setPanelText(int index, const QString& text);
    int panelCount() const { return static_cast<int>(widths_.size()); }
    QRect panelRect(int index) const;
    // The room a panel gives its text.
    int textRoom(int index) const { return panelRect(index).width() - 5; }
    // A fixed panel grows to at least `width` pixels (never below the width
    // it was made with), so that its text shows whole.
    void widenPanel(int index, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<int> widths_;
    QVector<int> designed_;
    QStringList texts_;
};

} // namespace orvale
