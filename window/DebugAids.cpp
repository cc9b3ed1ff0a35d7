#include "DebugAids.h"

#include "BoardTimeline.h"
#include "FileDialogs.h"
#include "Unit1.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>

#include <fstream>
#include <stdexcept>

namespace orvale {

namespace {

QMenu* menu_titled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    return nullptr;
}

// Slow motion: three green arrows, faint to full, 16 x 11.
QPixmap animate_picture() {
    QPixmap picture(16, 11);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0, 160, 0, 90 + 80 * i));
        const double x = 1 + 5 * i;
        p.drawPolygon(QPolygonF({{x, 1}, {x + 5, 5.5}, {x, 10}}));
    }
    return picture;
}

} // namespace

DebugAids::DebugAids(TMainForm& form) : form_(form), markers_(new EditorMarkers(form.SynEdit1)) {
    markers_->breakpointsChanged = [this] { syncBreakpoints(); };
    form_.host().set_board_trace(&trace_);
    createActions();
}

DebugAids::~DebugAids() {
    form_.host().set_board_trace(nullptr);
}

void DebugAids::createActions() {
    auto action = [this](const char* text, QKeySequence shortcut, void (DebugAids::*handler)()) {
        auto* item = new QAction(QString::fromLatin1(text), &form_);
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(item, &QAction::triggered, &form_,
                         [this, handler] { (this->*handler)(); });
        return item;
    };
    ToggleBreakpoint1 = action("Toggle breakpoint", QKeySequence(Qt::CTRL | Qt::Key_B),
                               &DebugAids::toggleBreakpointAtCaret);
    RunToCursor1 =
        action("Run to cursor", QKeySequence(Qt::CTRL | Qt::Key_F8), &DebugAids::runToCursor);
    Animate1 = action("Animate", {}, &DebugAids::animate);
    ExportTrace1 = action("Export trace...", {}, &DebugAids::exportTrace);
    BoardTimeline1 = action("Board timeline", {}, &DebugAids::showTimeline);

    QMenuBar* bar = form_.MainMenu1;
    if (QMenu* debug = menu_titled(bar, QStringLiteral("Debug"))) {
        debug->addSeparator();
        debug->addActions({ToggleBreakpoint1, RunToCursor1, Animate1});
    }
    if (QMenu* file = menu_titled(bar, QStringLiteral("File"))) {
        file->insertAction(form_.Exit1, ExportTrace1);
        file->insertSeparator(form_.Exit1);
    }
    auto* view = new QMenu(QStringLiteral("View"), bar);
    view->addAction(BoardTimeline1);
    if (QMenu* help = menu_titled(bar, QStringLiteral("Help")))
        bar->insertMenu(help->menuAction(), view);
    else
        bar->addMenu(view);

    // The tool strip's one free slot, between Stop and Clear Console.
    AnimateButton = new QToolButton(form_.Panel5);
    AnimateButton->setGeometry(8, 177, 24, 15);
    AnimateButton->setAutoRaise(true);
    AnimateButton->setFocusPolicy(Qt::NoFocus);
    AnimateButton->setIcon(QIcon(animate_picture()));
    AnimateButton->setIconSize(QSize(16, 11));
    AnimateButton->setToolTip(QStringLiteral("Animate"));
    QObject::connect(AnimateButton, &QToolButton::clicked, &form_, [this] { animate(); });
}

void DebugAids::syncBreakpoints() {
    PauseTargets& targets = form_.runControl().targets();
    targets.clear_breakpoints();
    for (int line : markers_->breakpointLines()) targets.set_breakpoint(line, true);
}

void DebugAids::toggleBreakpointAtCaret() {
    int line = 0, index = 0;
    form_.SynEdit1->getCursorPosition(&line, &index);
    markers_->toggleBreakpoint(line);
}

void DebugAids::armRunTo(bool on) {
    form_.runControl().targets().run_to(on ? run_to_line_ : -1);
}

void DebugAids::armAnimate(bool on) {
    form_.runControl().targets().animate(on);
}

void DebugAids::runWith(void (DebugAids::*arm)(bool), bool on) {
    (this->*arm)(on);
    form_.SpeedButton2Click();
    // Run did nothing (no program, or a state it ignores) and no run is left
    // to carry the target: drop it, or a later plain Run would honour it.
    if (!form_.runControl().run_alive()) (this->*arm)(false);
}

void DebugAids::runToCursor() {
    int line = 0, index = 0;
    form_.SynEdit1->getCursorPosition(&line, &index);
    run_to_line_ = line;
    runWith(&DebugAids::armRunTo, true);
}

void DebugAids::animate() {
    // Also slows down a run already going at full speed.
    runWith(&DebugAids::armAnimate, true);
}

void DebugAids::exportTrace() {
    TFileDialog dialog(TFileDialog::Save, QStringLiteral("VCD files|*.vcd|All files|*.*"));
    if (!dialog.Execute(&form_)) return;
    QString path = dialog.FileName;
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".vcd");
    exportTraceTo(path);
}

void DebugAids::exportTraceTo(const QString& path) {
    std::ofstream out(path.toLocal8Bit().constData(), std::ios::binary | std::ios::trunc);
    if (out) trace_.write_vcd(out);
    out.flush();
    // Shown in the application's error box, like any file the window cannot write.
    if (!out) throw std::runtime_error("Cannot write the trace to " + path.toStdString());
}

void DebugAids::showTimeline() {
    if (!timeline_) {
        timeline_ = std::make_unique<BoardTimeline>(
            trace_,
            [this]() -> std::int64_t {
                return form_.runControl().run_alive() ? form_.host().trace_time() : -1;
            },
            &form_);
    }
    timeline_->show();
    timeline_->raise();
}

void DebugAids::currentLineShown(int line) {
    markers_->showCurrentLine(line);
}

void DebugAids::leavingPause() {
    markers_->clearCurrentLine();
}

void DebugAids::errorShown(int line, const QString& message) {
    markers_->showError(line, message);
}

void DebugAids::errorCleared() {
    markers_->clearError();
}

void DebugAids::textReplaced() {
    markers_->clearAll();
}

QList<int> DebugAids::breakpointsToKeep(const QString& file_name) {
    QList<int> kept;
    if (file_name == loaded_file_) kept = markers_->breakpointLines();
    loaded_file_ = file_name;
    return kept;
}

void DebugAids::restoreBreakpoints(const QList<int>& lines) {
    markers_->setBreakpointLines(lines);
}

} // namespace orvale
