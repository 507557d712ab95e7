#pragma once

#include "malvor/MalvorWitnesses.h"
#include "malvor/tests/MalvorTestSupport.h"
#include "malvor/witness/general/GeneralWitnesses.h"

namespace generaltest {

// An in-process interpreter with the engine's and the general commands.
struct GeneralSession : malvortest::Session {
    GeneralSession() {
        registerMalvorWitnesses(malvor);
        registerGeneralWitnesses(malvor);
    }
};

}  // namespace generaltest
