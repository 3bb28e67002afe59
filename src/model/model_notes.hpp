#pragma once
// What a model step found that the run's log reports, in the order it was found: steps the
// integrator took below its smallest step, and plan-view half-widths that could not be found.
// The model returns the notes; the run driver writes one log entry per note, so that the
// model itself writes no file.
#include <vector>

enum class NoteKind {
    solver_warning,   // a step needed less than the integrator's smallest step
    plan_view_fault,  // a plan-view half-width without a sign change or without convergence
};

class ModelNotes {
public:
    struct Run {
        NoteKind kind;
        long count;
    };

    // Adds count notes of a kind after the ones found before.
    void add(NoteKind kind, long count = 1) {
        if (count <= 0) return;
        if (!runs_.empty() && runs_.back().kind == kind)
            runs_.back().count += count;
        else
            runs_.push_back({kind, count});
    }
    // The notes in the order found, consecutive notes of a kind as one run.
    const std::vector<Run>& runs() const { return runs_; }
    long count(NoteKind kind) const {
        long n = 0;
        for (const Run& r : runs_)
            if (r.kind == kind) n += r.count;
        return n;
    }
    bool empty() const { return runs_.empty(); }

private:
    std::vector<Run> runs_;
};
