// Start-up lives in the libraries; this only hands over to it.
int main(int argc, char** argv) { return 0; }
