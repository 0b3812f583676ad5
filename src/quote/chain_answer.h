#pragma once
// Reading an option chain answer from its text. The contract lists are nearly all of an answer
// and are read straight into rows, without a JSON tree of every contract in between; the rest of
// the answer becomes the very tree that net::parse_json_answer gives (member order, integers and
// reals, the last of repeated keys), so everything else read from a chain answer (the service's
// error, the listed expirations, the underlying's quote) reads as before.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "quote/quote_client.h"

namespace quote {

struct ChainAnswer {
    // The answer; optionChain.result[0].options[0].calls and .puts, when lists, stand in it as
    // markers of their entries in `row_lists` (row_list_index).
    Json tree;
    std::vector<std::vector<OptionRow>> row_lists;
};

// The answer, or none with `error` set as net::parse_json_answer sets it: an answer it refuses
// is refused here too, with the same reason.
std::optional<ChainAnswer> read_chain_answer(std::string_view text, std::string* error = nullptr);

// The entry of ChainAnswer::row_lists that `value` stands for; none for any value read from text.
std::optional<std::size_t> row_list_index(const Json& value);

}  // namespace quote
