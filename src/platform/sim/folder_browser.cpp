// The shell's folder browser on the simulated machine: the scripted user's queued choice
// answers it, and the item list it gives back holds the chosen folder's path.
#include <optional>
#include <string>

#include "platform/sim/machine.h"
#include "platform/sim/ui_model.h"
#include "platform/ui.h"

namespace platform {

using sim::Ui;

// Returns 0 in three cases: the gate fails, the callback answers 0 to a name it is asked to
// validate, or the queued choice holds no folder. Otherwise it returns an item-list handle.
ItemList BrowseForFolder(const BrowseRequest& request) {
    auto& machine = sim::Machine::Active();
    auto& ui = Ui();
    if (machine.CallFails("BrowseForFolder", request.title))
        return 0;
    sim::UiWindow browser;
    // Window handles and item lists are drawn from the same counter in steps of 0x10, so a browser
    // window and an item list never get the same value.
    browser.handle = ui.nextHandle += 0x10;
    browser.className = "SHBrowseForFolder";
    ui.windows[browser.handle] = browser;
    // Destroys the browser window on every return, including when the script error is thrown. It
    // checks for an active machine first, because Ui() needs one.
    struct Closer {
        WindowHandle window;
        ~Closer() {
            if (sim::Machine::HasActive())
                Ui().Destroy(window);
        }
    } closer{browser.handle};

    if (request.callback)
        request.callback(browser.handle, kBffmInitialized, 0, request.data);
    // Built after the initialized callback, so the recorded text is whatever that callback set on
    // the window.
    sim::ShownBrowser shown{
        request.owner, request.title, request.flags, ui.Window(browser.handle).text, {}};
    ui.browsers.push_back(shown);
    if (ui.browserChoices.empty())
        throw sim::UserScriptError("the simulated user has no folder to choose in the browser");
    const sim::BrowserChoice choice = ui.browserChoices.front();
    ui.browserChoices.pop_front();
    // Each invalid name is offered to the callback as a failed validation. Without a callback the
    // answer is 0, so the first invalid name closes the browser.
    for (const std::string& name : choice.invalidNames) {
        const int answer =
            request.callback
                ? request.callback(browser.handle, kBffmValidateFailedA,
                                   reinterpret_cast<std::intptr_t>(name.c_str()), request.data)
                : 0;
        ui.browsers.back().validateAnswers.push_back(answer);
        if (answer == 0)
            return 0; // the browser closes without a choice
    }
    if (!choice.folder)
        return 0;
    if (choice.makeFolder)
        machine.AddFolder(*choice.folder);
    const ItemList items = ui.nextHandle += 0x10;
    // A choice outside the file system stores no path, so PathFromItemList fails for this list.
    ui.itemLists[items] =
        choice.notFileSystem ? std::nullopt : std::optional<std::string>(*choice.folder);
    return items;
}

bool PathFromItemList(ItemList items, std::string* path) {
    if (sim::Machine::Active().CallFails("PathFromItemList", std::to_string(items)))
        return false;
    auto& ui = Ui();
    auto it = ui.itemLists.find(items);
    // Fails when the path has kBrowsePathSize characters or more, since that leaves no room for
    // the terminating zero.
    if (it == ui.itemLists.end() || !it->second || it->second->size() >= kBrowsePathSize)
        return false;
    *path = *it->second;
    return true;
}

void FreeItemList(ItemList items) {
    sim::Machine::Active().CallPasses("FreeItemList", std::to_string(items));
    Ui().itemLists.erase(items);
}

} // namespace platform
