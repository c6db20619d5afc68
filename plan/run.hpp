#pragma once

#include "lib/src/color.hpp"
#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/action.hpp"

#include <ostream>
#include <string>

namespace DeployerClient {
namespace Plan {
namespace Run {

// Submits the plan and follows the plan job's event stream on standard output: progress
// lines for the plan's own events, and every job the plan starts followed to its end with
// the human task run printer before further plan events are read. The event pages are
// fetched after waits of 100, 200, 400, 800, then 1000 ms, and each started job is polled
// with its own waits, again from 100 ms. One client, and so one connection, serves the
// whole run.
//
// Returns 1 when the submission or a request while following fails (the failure is then
// reported on standard error; with name=value parameters a validation error of the
// service is followed by a hint on passing them with --params). Otherwise it does not
// return: the plan's final event ends the process after the plan's result, with exit code
// 0 for "plan_finished" and 1 for "plan_failed", and an interrupt or termination signal
// ends it with exit code 130, leaving the plan running on the service (no stop request is
// sent). Any other failure (no access token, a reply or an event without a member the run
// needs or with a value of another type) is thrown.
int runPlan(const Configuration& cfg, const Action& action);

// The plan command body, members in this order: "environment" (only when set),
// "description" (only when set), "plan_name" and "params".
stoutkit::json_container::JsonContainer build_body(const Configuration& cfg,
                                                   const Action& action);

// What the run does after one event of the plan job's stream.
struct EventStep {
    enum class Next {
        Continue,   // read the next event
        Exit,       // end the process with `exit_code`
        FollowJob,  // follow the job `job_id`, started under `label` (see startedLine)
    };
    Next next = Next::Continue;
    int exit_code = 0;
    std::string job_id;
    std::string label;
    std::string option;
};

// Writes what one plan event shows and says what follows it, by the event's "type":
//   "plan_finished", "plan_failed": an empty line, then the value at "details", "result"
//     as JSON indented by 4 and a line end, on `out`; Exit with 0 or 1 respectively;
//   "out_message": "Message: " and the string at "details", "message";
//   "plan_start": "Started plan " and the string at "details", "plan";
//   "plan_end": "Finished plan ", the string at "details", "plan", " (", the double at
//     "details", "duration" as a stream writes it by default, " sec)" and an empty line;
//   a job-starting type ("task_start", "script_start", "command_start", "upload_start",
//     "wait_start", "apply_start", "apply_prep_start"): FollowJob with the int at
//     "details", "job-id" in decimal, the type's label and the member of the job's
//     "options" that names what runs (empty for the last three);
//   any other type: "Unknown event type: {1}" in red and a line end on `err`, then as a
//     job-starting type with an empty label and option.
// Lines on `out` are uncoloured and end with std::endl. A missing member or a value of
// another type throws the JSON library's data_error, with nothing written on `out`.
EventStep handlePlanEvent(const stoutkit::json_container::JsonContainer& event,
                          const Color& color, std::ostream& out, std::ostream& err);

// The line shown before a job the plan started: "Started " and the label, then, when
// `option` is not empty, a blank and the string at the job's "options", `option`. A
// missing member or a value of another type throws the JSON library's data_error.
std::string startedLine(const stoutkit::json_container::JsonContainer& job,
                        const std::string& label, const std::string& option);

}  // namespace Run
}  // namespace Plan
}  // namespace DeployerClient
