// Multiplies the colour by a per-draw colour and alpha.
interface() {
    $name = coloralpha
    $params = [color, alpha]
    $color = [color, ps=true]
    $alpha = [num, ps=true, min=0, max=1]
}

ps 2_0
void main(inout OUTPUT output)
{
	output.color.rgb *= color;
	output.color.a *= alpha;
}
