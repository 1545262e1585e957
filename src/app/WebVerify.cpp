// The replay verifier built to WebAssembly and run by node: the browser build's simulation
// playing a replay, so the tests can hold its result against the desktop build's.
//   node vantrel_verify.js FILE   prints the same line as vantrel --headless --replay FILE
#include <iostream>

#include "app/Options.h"
#include "app/Replay.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: node vantrel_verify.js REPLAY\n";
        return 2;
    }
    Vantrel::app::Options o;
    o.headless = true;
    o.replay = argv[1];
    return Vantrel::app::RunReplayHeadless(o);
}
