interface() { $name = models }
vs 1_1, 1_1, 2_0(a)
void main() { }
ps 1_4
void main(inout OUTPUT o) { o.color = float4(VS, PS, 0, 1) / 100; }
