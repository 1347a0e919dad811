/*
 * Keeps the most recently constructed CWinApp in a file-level pointer that AfxGetApp returns; Run
 * stores argc and argv, then calls InitInstance.
 */
#include "ui/win_app.h"

#include "common/process_start.h"

namespace {

CWinApp* theApp = nullptr;
const common::ProcessStart noApplication([] { theApp = nullptr; });

} // namespace

CWinApp::CWinApp() {
    theApp = this;
}

// An older object's destruction never unregisters a newer one.
CWinApp::~CWinApp() {
    if (theApp == this)
        theApp = nullptr;
}

int CWinApp::InitInstance() {
    return 0;
}

int CWinApp::Run(int argc, char** argv) {
    m_argc = argc;
    m_argv = argv;
    return InitInstance();
}

CWinApp* AfxGetApp() {
    return theApp;
}
