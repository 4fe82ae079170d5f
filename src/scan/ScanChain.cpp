#include "scan/ScanChain.h"

#include "scan/ScanMessages.h"
#include "scan/ScanPhases.h"
#include "scan/ScanThread.h"

namespace {

// The first phase from row `from` on that belongs to `sequence` and is chosen;
// UM_SCAN_FINISHED when there is none.
unsigned FirstChosen(std::size_t from, PhaseSequence sequence, const ScanChoices& choices) {
    for (std::size_t i = from; i < kPhaseCount; ++i) {
        if (kPhases[i].sequence == sequence && IsChosen(kPhases[i], choices)) return kPhases[i].startMessage;
    }
    return UM_SCAN_FINISHED;
}

}  // namespace

unsigned FirstPhase(const ScanChoices& choices) { return FirstChosen(0, PhaseSequence::Machine, choices); }

PhaseStep NextPhase(ScanCategory category, const ScanChoices& choices) {
    for (std::size_t i = 0; i < kPhaseCount; ++i) {
        const PhaseSpec& phase = kPhases[i];
        if (phase.done.category == category) return {phase.done.statusText, FirstChosen(i + 1, phase.sequence, choices)};
        if (phase.half.statusText != nullptr && phase.half.category == category) return {phase.half.statusText, 0};
    }
    return {};
}

const char* PhaseEndText(ScanCategory category) { return NextPhase(category, ScanChoices()).statusText; }

PhaseStep FollowPhaseEnd(ScanCategory category, const ScanChoices& choices, CScanThread* thread) {
    const PhaseStep step = NextPhase(category, choices);
    if (step.nextMessage != 0 && step.nextMessage != UM_SCAN_FINISHED && thread != nullptr) {
        thread->RequestPhase(step.nextMessage);
    }
    return step;
}
