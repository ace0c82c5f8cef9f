// A phone activity for the bridge's JVM test: a few methods of each result kind, one that
// throws, and none of the others.
public class TestActivity {
    private String pushed = null;
    private String lastValue = "";

    public String getSystemProperty(String key) {
        if (key.equals("NULL")) return null;
        if (key.equals("EMOJI")) return "go \uD83C\uDF89!";
        return "prop:" + key;
    }

    public int getRequestStatus(int rid) {
        if (rid == 666) throw new IllegalStateException("no status for 666");
        return rid == 5 ? 0 : 1;
    }

    public boolean initService(int srvid) {
        return srvid == 1;
    }

    public int createRequestSyncSlots(int srvid, int[] progress) {
        int n = 0;
        for (int p : progress) n = n * 10 + p;
        return n;
    }

    public int createRequestPushSlot(int srvid, int idx, String name, int progress, String data,
                                     boolean overwrite) {
        pushed = data;
        return idx * 10 + (overwrite ? 1 : 0);
    }

    public String getCachedSlot(int srvid, int idx) {
        return idx == 2 ? pushed : null;
    }

    public void setServiceParam(String key, String value) {
        lastValue = value;
    }

    // The last parameter value as Java sees it: its code points and UTF-16 units.
    public String getRemoteConfigKeys(int srvid) {
        return "cp=" + lastValue.codePointCount(0, lastValue.length()) + ",units="
            + lastValue.length();
    }

    public String getRemoteConfigString(int srvid, String key) {
        return lastValue;
    }

    public byte[] getHttpsResponseData(int srvid, int rid) {
        if (rid == 0) return null;
        if (rid == 1) return new byte[0];
        return new byte[] {0, 65, 0, 0};
    }

    public String getFormattedCurrency(double amountMicros, String code) {
        return code + " " + (long) amountMicros;
    }

    public boolean hasVideoAd(int srvid, String style) {
        return style.equals("rewarded");
    }

    public void crashTest() {
        throw new RuntimeException("crash test");
    }
}
