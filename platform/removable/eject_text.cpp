// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/removable/eject_text.h"

#include "core/quoted_name.h"
#include "platform/desktop/ui_text_translated.h"

namespace brelk {

// Turns the outcome of an eject into one translated line, with the quoted path or device as %1.
// Each problem with a text of its own returns from its case; what is left reaches the last line,
// which shows the failure's detail as %2.
std::string ejectFailureText(const EjectFailure& failure) {
    const std::string name = quotedName(failure.path);
    switch (failure.problem) {
    case EjectProblem::NotRemovable:
        return uiText(BRELK_TR("brelk::Eject", "%1: не на съёмном диске, извлекать нечего"),
                      {name});
    case EjectProblem::NoService:
        return uiText(
            BRELK_TR("brelk::Eject", "%1: диск не извлечён — служба дисков udisks2 не отвечает"),
            {name});
    case EjectProblem::Busy: {
        // A busy disk may come without names, since processes whose folders can't be read are
        // passed over; the text then speaks of another program.
        if (failure.holders.empty()) {
            return uiText(
                BRELK_TR("brelk::Eject", "%1: диск не извлечён — он занят другой программой"),
                {name});
        }
        std::string holders;
        for (const std::string& holder : failure.holders) {
            // Two holders give "bash (12), cat (40)".
            holders += (holders.empty() ? "" : ", ") + holder;
        }
        return uiText(BRELK_TR("brelk::Eject", "%1: диск не извлечён — он занят программой %2"),
                      {name, holders});
    }
    case EjectProblem::NotAuthorised:
        return uiText(BRELK_TR("brelk::Eject", "%1: диск не извлечён — система не разрешила"),
                      {name});
    case EjectProblem::NoAnswer:
        return uiText(BRELK_TR("brelk::Eject",
                               "%1: диск не извлечён — служба дисков udisks2 не ответила вовремя"),
                      {name});
    case EjectProblem::Failed:
        break;
    }
    return uiText(BRELK_TR("brelk::Eject", "%1: диск не извлечён — %2"), {name, failure.detail});
}

// Reads just `device` and `poweredOff`, so the caller must have ruled out a failure first. Without
// `poweredOff` the file systems were unmounted but the drive was sent no successful PowerOff or
// Eject, and the second text is used.
std::string ejectedText(const Ejected& ejected) {
    return ejected.poweredOff
               ? uiText(BRELK_TR("brelk::Eject", "%1: диск извлечён, его можно вынуть"),
                        {quotedName(ejected.device)})
               : uiText(BRELK_TR("brelk::Eject", "%1: диск отключён, его можно вынуть"),
                        {quotedName(ejected.device)});
}

} // namespace brelk
