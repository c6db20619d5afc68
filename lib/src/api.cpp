/*
 * Builds request paths and URLs for the job service by appending fixed segments, and reads values
 * out of its JSON replies. A job's state comes from the last entry of its status history, and the
 * first and last status readers share one check that refuses an empty history. Node event types
 * are split on underscores to find a node state. Missing keys and wrong types surface as
 * JsonContainer exceptions, except where a null or a missing stop reply is handled explicitly.
 */
#include "lib/src/api.hpp"

#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

namespace DeployerClient { namespace Api {

using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;

namespace {

std::vector<JsonContainer> status_entries(const JsonContainer& job)
{
    auto entries = job.get<std::vector<JsonContainer>>("status");
    if (entries.empty()) {
        // The service always sends at least one entry; a reply without one cannot say
        // what the job is doing, so it is refused rather than read past its end.
        throw stoutkit::json_container::data_index_error(
            stoutkit::locale::tr("The service sent a job without any status."));
    }
    return entries;
}

}  // namespace

std::string job_path(const std::string& job)
{
    return std::string(JOBS_PATH) + "/" + job;
}

std::string plan_job_events_path(const std::string& plan_job)
{
    return "/plan_jobs/" + plan_job + "/events";
}

std::string job_events_url(const std::string& job_url)
{
    return job_url + "/events";
}

std::string job_nodes_url(const std::string& job_url)
{
    return job_url + "/nodes";
}

bool is_end_state(const std::string& state)
{
    // Only these three states count as ended; states such as stopping or running do not.
    return state == "finished" || state == "failed" || state == "stopped";
}

std::string get_link(const JsonContainer& reply, const std::string& name)
{
    // Reads the id member of the named link object, for example reply.name.id.
    return reply.get<std::string>(std::vector<JsonContainerKey>{name, "id"});
}

JsonContainer first_status(const JsonContainer& job)
{
    return status_entries(job).front();
}

JsonContainer last_status(const JsonContainer& job)
{
    return status_entries(job).back();
}

std::string job_state(const JsonContainer& job)
{
    return last_status(job).get<std::string>("state");
}

JsonContainer any_value(const JsonContainer& reply, const std::vector<JsonContainerKey>& path)
{
    // A null at the path returns the shared null value directly instead of going through get.
    if (reply.type(path) == stoutkit::json_container::DataType::Null) {
        return Util::JSON_NULL;
    }
    return reply.get<JsonContainer>(path);
}

std::vector<JsonContainer> items(const JsonContainer& reply)
{
    return reply.get<std::vector<JsonContainer>>("items");
}

std::optional<std::string> node_event_state(const JsonContainer& event)
{
    const auto type = event.get<std::string>("type");
    const auto separator = type.find('_');
    // For example, node_finished gives finished, and job_started gives nullopt. A type with no
    // underscore at all is taken whole as the first part.
    const std::string first = type.substr(0, separator);
    if (first != "node") {
        return std::nullopt;
    }
    if (separator == std::string::npos) {
        throw stoutkit::json_container::data_type_error(stoutkit::locale::format(
            "The service sent a node event of type '{1}' without a node state.", type));
    }
    const auto next = type.find('_', separator + 1);
    // Only the second segment is returned: node_a_b gives a, since the length is next - separator
    // - 1.
    return type.substr(separator + 1, next == std::string::npos ? std::string::npos
                                                                : next - separator - 1);
}

JsonContainer stop_body(const std::string& job_name)
{
    JsonContainer body;
    body.set<std::string>("job", job_name);
    return body;
}

int stop_running_count(const std::string& reply_body)
{
    const JsonContainer reply(reply_body);
    const std::vector<JsonContainerKey> path{"job", "nodes", "running"};
    // The whole path may be missing (an empty reply), not only its last member.
    if (!reply.includes(path)) {
        return 0;
    }
    // The count is read as an int, so a non-numeric value throws rather than reading as 0.
    return reply.get<int>(path);
}

}}  // namespace DeployerClient::Api
