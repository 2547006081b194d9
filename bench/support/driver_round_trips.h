// Round trips of synchronous copy-data messages to an endpoint (the real driver's, or a
// receiver that does nothing): the rate, the median and 99th percentile latency and the
// longest single trip. Benchmark (main) thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "platform/endpoint.h"

namespace zindo::bench {

struct RoundTrips {
    double rate_per_s = 0;
    double p50_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

inline bool WaitForEndpoint(const QString& caption) {
    for (int i = 0; i < 500; ++i) {
        if (platform::EndpointExists(caption)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Sends count texts (text(i) gives the i-th) after 200 of warm-up and times each trip; an
// empty result when a delivery failed.
inline RoundTrips MeasureRoundTrips(const QString& caption, int count, const std::function<QByteArray(int)>& text) {
    platform::EndpointClient client(caption);
    for (int i = 0; i < 200; ++i) client.sendCopyData(1, text(i), 3000);  // warm up
    std::vector<double> lat_us;
    lat_us.reserve(static_cast<size_t>(count));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (client.sendCopyData(1, text(i), 3000) != platform::SendResult::Delivered) {
            std::fprintf(stderr, "delivery to %s failed\n", qPrintable(caption));
            return {};
        }
        lat_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::sort(lat_us.begin(), lat_us.end());
    RoundTrips r;
    r.rate_per_s = count / secs;
    r.p50_us = lat_us[lat_us.size() / 2];
    r.p99_us = lat_us[lat_us.size() * 99 / 100];
    r.max_us = lat_us.back();
    return r;
}

}  // namespace zindo::bench
