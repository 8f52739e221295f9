/*
 * Looks up the fixed text of a command number in one switch. The strings are literals, so the
 * returned pointer stays valid for the whole run and the caller must not free it.
 */
#include "resource_ids.h"

const char* CommandString(int id) {
    switch (id) {
    case ids::kConnect:
        return "Connect to a Remote Network Manager\nConnect";
    case ids::kDelete:
        return "Delete the Selected Entry\nDelete";
    case ids::kProperties:
        return "Show properties\nProperties";
    case ids::kDeactivate:
        return "Deactivate\nDeactivate";
    case ids::kToolBar:
        return "Show or hide the tool bar\nToggle ToolBar";
    case ids::kManagerBox:
        return "Queue Manager Name\nQueue Manager";
    case ids::kActivityMonitor:
        return "Show or hide the Local Server Activity Monitor\nToggle Local Server Activity "
               "Monitor";
    case ids::kRefresh:
        return "Refresh\nRefresh";
    case ids::kExpandAll:
        return "Expand all items in the Tree View\nExpand Tree Items";
    case ids::kCollapseAll:
        return "Collapse all items in the Tree View\nCollapse Tree Items";
    case ids::kActivate:
        return "Activate\nActivate";
    // No newline in this text, nor in those of kReport and kClockPane, so code that splits at the
    // newline must accept a string that has only the first part.
    case ids::kDeleteQueue:
        return "Delete all Jobs from Queue";
    case ids::kReport:
        return "Generates Report File";
    case ids::kRetryFailed:
        return "Put every failed server of the selected jobs back to work\nRetry Failed Servers";
    case ids::kClockPane:
        return "12:59:59 AM";
    case ids::kSplit:
        return "Split the active window into panes\nSplit";
    case ids::kAbout:
        return "Display program information, version number and copyright\nAbout";
    case ids::kExit:
        return "Quit Queue Manager\nExit";
    case ids::kStatusBar:
        return "Show or hide the status bar\nToggle StatusBar";
    // A number without a case, kPreferences among them, gets an empty string and not a null
    // pointer, so the result can be read without a check.
    default:
        return "";
    }
}
