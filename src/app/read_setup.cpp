#include "app/read_setup.hpp"

#include "input/number_reader.hpp"
#include "output/print.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {

void read_setup(Workspace& ws) {
    // An input file named on the command line has answered both questions already: n from
    // the count of its numbers, and the method 2. Nothing is read from standard input.
    const bool named = ws.named_file.named;
    print(ws.io.out, "\n The input matrix has dimension n x n. \n\n Enter n \n");
    // A dimension typed without digits leaves n at 0, which the minimum test refuses.
    bool given = true;
    if (named) {
        ws.n = ws.named_file.n;
    } else {
        given = read_integer(ws.io.in, ws.n);
    }
    if (ws.n > MAX_DIM || ws.n < 2) {
        ws.error_lines.add(ErrorLines::Topic::CAUSE, given ? "the dimension n must be from 2 to 20"
                                                           : "no number given for n");
        print(ws.io.out, ws.n > MAX_DIM ? "\n Error:  maximum dimension = 20 \n"
                                        : "\n Error:  minimum dimension = 2 \n");
        throw ErrorStop{1};
    }
    print(ws.io.out, "\n\n Select data entry method:  1=keyboard  2=input file \n");
    // Not examined here: the input stage acts on 1 and 2 and stops on anything else.
    if (named) {
        ws.method = 2;
    } else {
        read_integer(ws.io.in, ws.method);
    }
}

}  // namespace cmatinv
