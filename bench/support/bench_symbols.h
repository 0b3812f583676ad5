#pragma once
// The symbols of the trader's journals the benches store (bench_trades.h), each answered by the
// benches' quote service (recorded_quote_service.h) with the recorded answers of one of the
// recorded symbols (AAPL, QQQ and SPOT of tests/fixtures/quote), renamed to it: its price is that
// recording's price, so that the trades' strikes are listed in the chain the service answers.
namespace kestrava::bench {

struct BenchSymbol {
    const char* name;
    const char* company;
    const char* recorded;  // the recorded symbol whose answers it gets
    double price;          // that recording's quote price
};

inline const BenchSymbol kBenchSymbols[] = {
    {"AAPL", "Apple Inc.", "AAPL", 244.6},
    {"MSFT", "Microsoft Corporation", "AAPL", 244.6},
    {"AMZN", "Amazon.com, Inc.", "AAPL", 244.6},
    {"META", "Meta Platforms, Inc.", "AAPL", 244.6},
    {"AMD", "Advanced Micro Devices, Inc.", "AAPL", 244.6},
    {"JPM", "JPMorgan Chase & Co.", "AAPL", 244.6},
    {"QQQ", "Invesco QQQ Trust, Series 1", "QQQ", 538.15},
    {"SPY", "SPDR S&P 500 ETF Trust", "QQQ", 538.15},
    {"NVDA", "NVIDIA Corporation", "QQQ", 538.15},
    {"GOOGL", "Alphabet Inc.", "QQQ", 538.15},
    {"SPOT", "Spotify Technology S.A.", "SPOT", 607.38},
    {"TSLA", "Tesla, Inc.", "SPOT", 607.38},
    {"NFLX", "Netflix, Inc.", "SPOT", 607.38},
    {"COST", "Costco Wholesale Corporation", "SPOT", 607.38},
};

// The symbol Option Chain Lookup is timed on: its recorded chain lists 17 expirations.
inline constexpr char kChainSymbol[] = "SPOT";

}  // namespace kestrava::bench
