// Edit transactions with undo and redo, and debug lines through the output
// capture (alone, and into the Output window).
#include "vesklib/docs/VeskDoc.h"
#include "vesklib/output/OutputTrapper.h"
#include "vesklib/output/OutputWindow.h"

#include "Core/Debug.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace {

// Every document hook is a stub, so only the edit and undo machinery is timed.
class BenchDoc : public VeskDoc {
public:
    void newDocument() override {}
    bool read(const std::string&) override { return true; }
    bool write(const std::string&) override { return true; }
};

class UndoInt : public Undo {
public:
    // Holds the address of the value and the value it had before the edit.
    UndoInt(int* value, int old) : m_value(value), m_old(old) {}
    EditType editType() const override { return EditType(EditType::attributes, 0, m_value); }
    Undo* undo() override
    {
        // Made before the write below, so it captures the current value and serves as the redo:
        // with value 5 and m_old 4, undo sets 4 and returns an UndoInt that restores 5.
        auto* const reverse = new UndoInt(m_value, *m_value);
        *m_value = m_old;
        return reverse;
    }

private:
    int* m_value;
    int m_old;
};

// 10,000 transactions, then undo of the 128 kept groups and their redo.
void editUndoRedo(benchmark::State& state)
{
    for (auto _ : state) {
        BenchDoc doc;
        int value = 0;
        for (int i = 1; i <= 10000; ++i) {
            doc.beginEdit(EditType(EditType::attributes, 0, &value));
            // Built before the assignment on the next line, so it records the value as it was
            // before this edit.
            doc.addUndo(new UndoInt(&value, value));
            value = i;
            doc.endEdit(&doc);
        }
        // Drain the whole undo stack first, then the whole redo stack it filled.
        while (!doc.undoStack().empty())
            doc.undo();
        while (!doc.redoStack().empty())
            doc.redo();
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(editUndoRedo)->Unit(benchmark::kMillisecond);

// 10,000 transactions that each undo and redo at once: every one replays.
void editUndoRedoEach(benchmark::State& state)
{
    for (auto _ : state) {
        BenchDoc doc;
        int value = 0;
        for (int i = 1; i <= 10000; ++i) {
            doc.beginEdit(EditType(EditType::attributes, 0, &value));
            doc.addUndo(new UndoInt(&value, value));
            value = i;
            doc.endEdit(&doc);
            // Undo and redo straight after each endEdit, so each transaction is reversed and
            // replayed while it is the newest.
            doc.undo();
            doc.redo();
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(editUndoRedoEach)->Unit(benchmark::kMillisecond);

void debugLines(benchmark::State& state)
{
    // Called once for its setup before timing, so the loop measures only the lines passing through
    // the capture.
    outputTrapper();
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i)
            Core::debugPrintf("line %d of the output\n", i);
    }
}
BENCHMARK(debugLines)->Unit(benchmark::kMillisecond);

void debugLinesIntoWindow(benchmark::State& state)
{
    OutputWindow window(nullptr);
    for (auto _ : state) {
        // Emptying the window is kept out of the timing, so each iteration starts with no lines
        // and measures only the appends.
        state.PauseTiming();
        window.clear();
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            Core::debugPrintf("line %d of the output\n", i);
    }
}
BENCHMARK(debugLinesIntoWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps any platform the caller already set; otherwise Qt runs offscreen
    // with no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // Set after QApplication, which on Unix sets the locale from the environment, so numbers keep
    // a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
