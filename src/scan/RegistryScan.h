#pragma once
// The registry worker: checks every registry key item and then every registry
// value item of the threat list for presence.

#include <string>

class CScanWorker;

// The registry worker's routine. Events, per record in list order: status
// "Scanning"; per key item a progress event, a finding when the key exists
// (its regMain the full name of the root the key was found under),
// status "Found" or "Not Found", a pause. Then the CatRegKey phase-done event,
// the same pass over the value items, and the CatRegValue phase-done event.
void RegistryScanRoutine(CScanWorker& worker);

// True when key `sub`\`value` exists and opens with full access under the
// root that `main` names (case ignored). When `main` names no root, the five
// roots are tried in order and, at the first where the key opens, `main` is
// rewritten to that root's name; otherwise `main` is left as it was. When the
// key exists and `foundRoot` is given, it receives the full name of the root
// the key was found under ("HKEY_LOCAL_MACHINE"), whatever `main` spelled.
bool RegistryKeyExists(std::string& main, std::string sub, std::string value, std::string* foundRoot = nullptr);

// True when key `sub` opens with full access under the root that `main` names
// (or, when it names none, under the first of the five roots where it does)
// and its value `value` can be read (an empty `value` is the default value).
// `main` is never rewritten; when the value exists and `foundRoot` is given, it
// receives the full name of the root it was found under.
bool RegistryValueExists(std::string main, std::string sub, std::string value, std::string* foundRoot = nullptr);
