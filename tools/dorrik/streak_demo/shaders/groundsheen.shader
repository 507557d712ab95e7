// The sheen layer: adds the sheen carried per vertex.
interface() {
    $name = groundsheen
    $vertex = [sheen]
    $sheen = [3]
    $interpolators = [sheen_light]
    $sheen_light = [3]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.sheen_light = input.sheen;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	output.color.rgb += input.sheen_light;
}
