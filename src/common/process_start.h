// The start of the program's process-wide values (the settings record, the COM flags, the
// message boxes' owner, the arguments, the wizard's first button texts, the application
// object): each registers, beside its definition, how it starts, and StartProcessState
// (app/program.h), the one call, gives every one of them that start. setup.exe makes it once,
// before its objects are built; a simulated run makes it for every process it runs.
#pragma once

namespace common {

class ProcessStart {
  public:
    // start gives the value the one it has when a process of the program begins.
    explicit ProcessStart(void (*start)());
    ProcessStart(const ProcessStart&) = delete;
    ProcessStart& operator=(const ProcessStart&) = delete;

    // Gives every registered value its start, the latest registered first.
    static void StartEvery();

  private:
    void (*const start_)();
    const ProcessStart* const next_;
    // Constant-initialised, so every registration finds it, whatever the order in which the
    // static objects are built.
    static const ProcessStart* first_;
};

} // namespace common
