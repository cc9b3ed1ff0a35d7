#pragma once
// orvale-run --dap: serves one debug session over the Debug Adapter
// Protocol (see dap_session.h) and returns the process's exit status.

namespace orvale::cli {

int serve_dap(int in_fd, int out_fd);

} // namespace orvale::cli
