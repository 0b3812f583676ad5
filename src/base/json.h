#pragma once
// The dynamic dictionary type used for snapshots, payloads, rows and JSON files: keeps insertion
// order and the difference between integers and reals.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
