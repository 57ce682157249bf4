-----BEGIN PRIVATE KEY-----
â‚