#pragma once

#include "cli/CliCommand.h"
#include "store/StoreError.h"

#include <functional>

namespace hmr::cli {

// The store as the commands open it, and how they show its errors.

// Shows a store error on standard error as the viewer's box would.
void ShowStoreError(const CliContext& context, const StoreError& error);

// Opens the store as the viewer does at start-up: created when missing,
// upgraded, then the process-wide handles; a store that cannot be written
// is opened read-only, so that reading it works and every write fails with
// the store's read-only error. Where the viewer would end without a word
// (the folder or HMR.mdb is not what it must be, or the store cannot be
// made), the reason is shown. False when the store could not be opened.
bool OpenCommandStore(const CliContext& context);

// Registers the categories of LOG, showing a failure; false after one.
bool RegisterCommandCategories(const CliContext& context);

// Whether a command shows category texts or the registry itself, which
// then holds every category of LOG first.
enum class Registry
{
    Unread,
    Read
};

// Opens the store and runs work on it; a store failure anywhere in work is
// shown as the viewer would show it. With Registry::Read the categories are
// registered first, as the viewer's start-up does (not in a read-only
// store), so that those of an import cut short are there; a failure there
// is shown, the work still done and the command fails. The exit status:
// work's, or 1.
int WithStore(const CliContext& context, Registry registry, const std::function<int()>& work);

} // namespace hmr::cli
