interface() { $name = unclosed }
ps 2_0
void main(inout OUTPUT output) { output.color = g[0; }
