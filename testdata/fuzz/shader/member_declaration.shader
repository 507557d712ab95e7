interface() { $name = member }
ps 2_0
float4 g;
void g.x;
