#pragma once

// The text sink's backend: one line per record, coloured through the console layer.

#include <boost/log/core/record_view.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>

#include <ostream>

namespace stoutkit { namespace logging {

class color_writer : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
public:
    explicit color_writer(std::ostream* dst);

    // Writes the record as "<date> <time> <LEVEL> <namespace>[:<line>] - <message>" and a line
    // feed, then flushes. Records below the current level (also when the level changed after
    // they were made) and records without level, namespace, time stamp or message are dropped.
    void consume(const boost::log::record_view& record);

private:
    std::ostream* dst_;
};

}}  // namespace stoutkit::logging
