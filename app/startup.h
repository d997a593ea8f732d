// The start-up sequence: the panel's Load runs it once, in six stages.
#pragma once

class Program;

namespace startup {

void Run(Program& program);

}  // namespace startup
